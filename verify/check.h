// Compares one run of in2cm with what the models say it must do.
#pragma once

#include "harness.h"

#include <cstddef>
#include <string>

// What is wrong with this run on these bytes, fed as `feed` says, or "" when
// nothing is: the stdout bytes, the exit status (0 exactly for a number in
// range), the diagnostic line that says what went wrong (none for status 0),
// its place between the prompt and the result line when both streams share a
// file, and the position at which reading stopped.
std::string check_run(const unsigned char *input, std::size_t size, const Outcome &run, Feed feed = {});

// The input and how it was fed, as a mismatch names them: "input "...", 1
// bytes a read, then a read error (...)".
std::string input_text(const unsigned char *input, std::size_t size, Feed feed = {});

// Compares one run of in2cm with what the models say it must do.
#pragma once

#include "harness.h"

#include <cstddef>
#include <string>

// What is wrong with this run on these bytes, or "" when nothing is: the
// stdout bytes, the exit status (0 exactly for a number in range), a single
// "in2cm: " line on stderr exactly when the status is 1, and the position at
// which reading stopped.
std::string check_run(const unsigned char *input, std::size_t size, const Outcome &run);

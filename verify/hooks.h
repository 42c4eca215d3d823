// Included before the program's source when the harness builds it: the
// harness, not the system, says whether standard input is a terminal.
#pragma once

#include <cstdio>

bool in2cm_harness_is_terminal(FILE *stream);
#define IN2CM_IS_TERMINAL(stream) in2cm_harness_is_terminal(stream)

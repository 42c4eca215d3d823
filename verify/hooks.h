// Included before the program's source when the harness builds it: the
// harness, not the system, says whether standard input is a terminal.
#pragma once

#include <stdio.h>

bool in2cm_harness_is_terminal(FILE *stream);
#define IN2CM_IS_TERMINAL(stream) in2cm_harness_is_terminal(stream)

// glibc's standard streams are variables that the harness points at its
// own; musl's are constants, so the program (and the harness) name the
// harness's instead, and printf writes to them too.
#ifndef __GLIBC__
extern FILE *in2cm_harness_streams[3];
#undef stdin
#undef stdout
#undef stderr
#define stdin (in2cm_harness_streams[0])
#define stdout (in2cm_harness_streams[1])
#define stderr (in2cm_harness_streams[2])
#define printf(...) fprintf(stdout, __VA_ARGS__)
#endif

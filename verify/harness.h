// Runs in2cm's own main, compiled in under another name, on bytes held in
// memory, and catches what it writes.  Not thread-safe: it swaps the
// process's standard streams for the length of the call.  It also answers
// the program's question whether standard input is a terminal.
#pragma once

#include <stddef.h>

struct Outcome {
	char out[256];        // standard output
	size_t out_size;
	char err[256];        // standard error
	size_t err_size;
	char both[512];       // both, as one file that both streams write to holds them
	size_t both_size;
	bool overflow;        // either stream wrote more than its buffer holds
	int status;           // what main returned
	long consumed;        // stdin's position when main returned
	size_t largest_read;  // the most bytes the C library asked for in one read
};

// How standard input hands over the bytes: at most `chunk` bytes a read (0:
// as many as the C library asks for) and, with a `read_error` other than 0,
// a read that fails with that errno where the bytes end instead of their
// end; with `terminal`, standard input
// is a terminal as far as the program can tell; with `first_write_fails`,
// the first write to standard output fails (EIO) and the later ones do not.
struct Feed {
	size_t chunk = 0;
	int read_error = 0;
	bool terminal = false;
	bool first_write_fails = false;
};

void run_in2cm(const unsigned char *input, size_t size, Outcome &run, Feed feed = {});

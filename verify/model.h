// An exact model of what in2cm must print, written apart from the program
// and with integers only, so that the two cannot share a mistake in floating
// point or in printf.  It needs the C library only, as in2cm-sweep does.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace model {

// The single-precision centimetre value of an inch count, in hundredths.
struct Hundredths {
	int64_t value;  // signed, rounded half to even
	bool halfway;        // the value lay exactly halfway between two
	int log2;            // floor(log2 |value in cm|); -1 for zero
};
Hundredths hundredths(int32_t inches);

// What the program writes before it reads (words::prompt).
extern const char *const prompt;

// Writes the result line (words::result, whose %d is the count and whose
// %.2f its centimetres) for the count into out (at least 64 bytes more
// than the format's other text), with no terminating NUL; returns its
// length.
size_t result_line(int32_t inches, char *out);

// What reading one number from these bytes gives.  With `fails`, the stream
// reports a read error where the bytes end instead of their end; the digits
// taken before it still count.
enum class Read { number, nothing, too_large, too_small, read_error };
struct Reading {
	int32_t inches;   // 0 when nothing was read; saturated when out of range
	Read kind;
	size_t consumed;  // bytes taken; the next one stopped the number
};
Reading read(const unsigned char *data, size_t size, bool fails = false);

}  // namespace model

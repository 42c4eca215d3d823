#include "model.h"

#include "words.h"

#include <string.h>

namespace model {

const char *const prompt = words::prompt;

namespace {

// 2.54 as the nearest double: significand 0x1451EB851EB852 times 2^-51
// (bit pattern 0x400451EB851EB852).
const uint64_t factor_significand = 0x1451EB851EB852ULL;
const int factor_exponent = -51;

// A 128-bit unsigned number as two 64-bit halves, with just the operations
// that the rounding below needs.  Compilers for 32-bit targets have no
// 128-bit integer type, and the model must build wherever it checks.
struct Wide {
	uint64_t high, low;
};

// a * b, exactly, for any 64-bit a and b, from 32-bit pieces.
Wide multiply(uint64_t a, uint64_t b)
{
	const uint64_t mask = 0xffffffffULL;
	uint64_t a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
	uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
	uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);  // < 3 * 2^32
	return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & mask)};
}

int bit_length(uint64_t x)
{
	int n = 0;
	for (; x != 0; x >>= 1)
		n++;
	return n;
}

int bit_length(Wide x)
{
	return x.high != 0 ? 64 + bit_length(x.high) : bit_length(x.low);
}

// x / 2^k, rounded to nearest with ties to even, for 1 <= k <= 63 and a
// quotient that fits in 64 bits (x < 2^(64 + k)).
uint64_t shift_rounded(Wide x, int k, bool *tie = nullptr)
{
	uint64_t q = (x.high << (64 - k)) | (x.low >> k);
	uint64_t rest = x.low & ((uint64_t(1) << k) - 1);
	uint64_t half = uint64_t(1) << (k - 1);
	if (tie != nullptr)
		*tie = rest == half;
	if (rest > half || (rest == half && (q & 1) != 0))
		q++;
	return q;
}

// Rounds x * 2^*exponent to `bits` significant bits, to nearest, ties to
// even.  The result may carry into one more bit (0x1fffff... rounds up to a
// power of two); its value is still right.
uint64_t round_to_bits(Wide x, int bits, int *exponent)
{
	int excess = bit_length(x) - bits;
	if (excess <= 0)
		return x.low;
	*exponent += excess;
	return shift_rounded(x, excess);
}

size_t put_unsigned(uint64_t v, char *out)
{
	char digits[24];
	size_t n = 0;
	do {
		digits[n++] = static_cast<char>('0' + v % 10);
		v /= 10;
	} while (v != 0);
	for (size_t i = 0; i < n; i++)
		out[i] = digits[n - 1 - i];
	return n;
}

}  // namespace

Hundredths hundredths(int32_t inches)
{
	bool negative = inches < 0;
	uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(inches))
	                                   : static_cast<uint64_t>(inches);
	if (magnitude == 0)
		return {0, false, -1};

	// The exact product, then the double product, then the single value.
	int exponent = factor_exponent;
	uint64_t value = round_to_bits(multiply(magnitude, factor_significand), 53, &exponent);
	value = round_to_bits(Wide{0, value}, 24, &exponent);
	int log2 = bit_length(value) - 1 + exponent;

	// value < 2^25 and exponent <= 9, so the hundredths fit in 64 bits.
	uint64_t scaled = value * 100;
	bool tie = false;
	if (exponent >= 0)
		scaled <<= exponent;
	else
		scaled = shift_rounded(Wide{0, scaled}, -exponent, &tie);
	int64_t h = static_cast<int64_t>(scaled);
	return {negative ? -h : h, tie, log2};
}

// The format's own text, and at its %d the count and at its %.2f the
// centimetres, written here with integers: not by printf, which is under
// test.
size_t result_line(int32_t inches, char *out)
{
	size_t n = 0;
	for (const char *f = words::result; *f != '\0'; f++) {
		if (strncmp(f, "%d", 2) == 0) {
			int64_t count = inches;
			if (count < 0)
				out[n++] = '-';
			n += put_unsigned(static_cast<uint64_t>(count < 0 ? -count : count), out + n);
			f++;
		} else if (strncmp(f, "%.2f", 4) == 0) {
			int64_t h = hundredths(inches).value;
			if (h < 0)
				out[n++] = '-';
			uint64_t m = static_cast<uint64_t>(h < 0 ? -h : h);
			n += put_unsigned(m / 100, out + n);
			out[n++] = '.';
			out[n++] = static_cast<char>('0' + m / 10 % 10);
			out[n++] = static_cast<char>('0' + m % 10);
			f += 3;
		} else {
			out[n++] = *f;
		}
	}
	return n;
}

namespace {

// The reading rules on bytes that end.
Reading read_bytes(const unsigned char *data, size_t size)
{
	size_t i = 0;
	while (i < size && strchr(" \t\n\v\f\r", data[i]) != nullptr && data[i] != '\0')
		i++;
	bool negative = false;
	if (i < size && (data[i] == '+' || data[i] == '-'))
		negative = data[i++] == '-';
	size_t first = i;
	while (i < size && data[i] >= '0' && data[i] <= '9')
		i++;
	if (i == first)
		return {0, Read::nothing, i};

	// Compare the digits, leading zeros dropped, with the limit as text.
	size_t start = first;
	while (start + 1 < i && data[start] == '0')
		start++;
	const char *limit = negative ? "2147483648" : "2147483647";
	size_t length = i - start;
	bool beyond = length > 10 ||
	              (length == 10 && memcmp(data + start, limit, 10) > 0);
	if (beyond)
		return {negative ? INT32_MIN : INT32_MAX, negative ? Read::too_small : Read::too_large, i};

	int64_t value = 0;
	for (size_t k = start; k < i; k++)
		value = value * 10 + (data[k] - '0');
	return {static_cast<int32_t>(negative ? -value : value), Read::number, i};
}

}  // namespace

Reading read(const unsigned char *data, size_t size, bool fails)
{
	Reading r = read_bytes(data, size);
	// A reader that took every byte asked for one more, and met the error.
	if (fails && r.consumed == size)
		r.kind = Read::read_error;
	return r;
}

}  // namespace model

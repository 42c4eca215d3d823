#include "model.h"

#include <cstring>

namespace model {
namespace {

__extension__ typedef unsigned __int128 u128;

// 2.54 as the nearest double: significand 0x1451EB851EB852 times 2^-51
// (bit pattern 0x400451EB851EB852).
const std::uint64_t factor_significand = 0x1451EB851EB852ULL;
const int factor_exponent = -51;

int bit_length(u128 x)
{
	auto high = static_cast<std::uint64_t>(x >> 64), low = static_cast<std::uint64_t>(x);
	if (high != 0)
		return 128 - __builtin_clzll(high);
	return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// x / 2^k, rounded to nearest with ties to even; k >= 1.
u128 shift_rounded(u128 x, int k, bool *tie = nullptr)
{
	u128 q = x >> k;
	u128 rest = x - (q << k);
	u128 half = u128(1) << (k - 1);
	if (tie != nullptr)
		*tie = rest == half;
	if (rest > half || (rest == half && (q & 1) != 0))
		q++;
	return q;
}

// Rounds x * 2^*exponent to `bits` significant bits, to nearest, ties to even.
u128 round_to_bits(u128 x, int bits, int *exponent)
{
	int excess = bit_length(x) - bits;
	if (excess <= 0)
		return x;
	*exponent += excess;
	return shift_rounded(x, excess);
}

std::size_t put_unsigned(std::uint64_t v, char *out)
{
	char digits[24];
	std::size_t n = 0;
	do {
		digits[n++] = static_cast<char>('0' + v % 10);
		v /= 10;
	} while (v != 0);
	for (std::size_t i = 0; i < n; i++)
		out[i] = digits[n - 1 - i];
	return n;
}

std::size_t put_text(const char *text, char *out)
{
	std::size_t n = std::strlen(text);
	std::memcpy(out, text, n);
	return n;
}

}  // namespace

Hundredths hundredths(std::int32_t inches)
{
	bool negative = inches < 0;
	std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(inches))
	                                   : static_cast<std::uint64_t>(inches);
	if (magnitude == 0)
		return {0, false, -1};

	// The exact product, then the double product, then the single value.
	int exponent = factor_exponent;
	u128 value = u128(magnitude) * factor_significand;
	value = round_to_bits(value, 53, &exponent);
	value = round_to_bits(value, 24, &exponent);
	int log2 = bit_length(value) - 1 + exponent;

	u128 scaled = value * 100;
	bool tie = false;
	if (exponent >= 0)
		scaled <<= exponent;
	else
		scaled = shift_rounded(scaled, -exponent, &tie);
	std::int64_t h = static_cast<std::int64_t>(scaled);
	return {negative ? -h : h, tie, log2};
}

std::size_t result_line(std::int32_t inches, char *out)
{
	std::size_t n = 0;
	std::int64_t count = inches;
	if (count < 0)
		out[n++] = '-';
	n += put_unsigned(static_cast<std::uint64_t>(count < 0 ? -count : count), out + n);
	n += put_text(" inches =", out + n);
	std::int64_t h = hundredths(inches).value;
	if (h < 0)
		out[n++] = '-';
	std::uint64_t m = static_cast<std::uint64_t>(h < 0 ? -h : h);
	n += put_unsigned(m / 100, out + n);
	out[n++] = '.';
	out[n++] = static_cast<char>('0' + m / 10 % 10);
	out[n++] = static_cast<char>('0' + m % 10);
	n += put_text(" centimetre", out + n);
	return n;
}

Reading read(const unsigned char *data, std::size_t size)
{
	std::size_t i = 0;
	while (i < size && std::strchr(" \t\n\v\f\r", data[i]) != nullptr && data[i] != '\0')
		i++;
	bool negative = false;
	if (i < size && (data[i] == '+' || data[i] == '-'))
		negative = data[i++] == '-';
	std::size_t first = i;
	while (i < size && data[i] >= '0' && data[i] <= '9')
		i++;
	if (i == first)
		return {0, Read::nothing, i};

	// Compare the digits, leading zeros dropped, with the limit as text.
	std::size_t start = first;
	while (start + 1 < i && data[start] == '0')
		start++;
	const char *limit = negative ? "2147483648" : "2147483647";
	std::size_t length = i - start;
	bool beyond = length > 10 ||
	              (length == 10 && std::memcmp(data + start, limit, 10) > 0);
	if (beyond)
		return {negative ? INT32_MIN : INT32_MAX, negative ? Read::too_small : Read::too_large, i};

	std::int64_t value = 0;
	for (std::size_t k = start; k < i; k++)
		value = value * 10 + (data[k] - '0');
	return {static_cast<std::int32_t>(negative ? -value : value), Read::number, i};
}

}  // namespace model

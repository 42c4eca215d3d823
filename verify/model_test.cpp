#include "check.h"
#include "harness.h"
#include "model.h"
#include "words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// What the program writes first, as the tests want it.
const std::string prompt = words::prompt;

// A text of words.txt with its printf conversions (%d, %.2f, %s) in turn
// replaced by these pieces, as they stand: the tests give the digits, not
// a printf of their own.
std::string filled(const char *text, std::initializer_list<std::string> pieces)
{
	std::string out;
	auto piece = pieces.begin();
	for (const char *c = text; *c != '\0'; c++) {
		if (*c != '%') {
			out += *c;
			continue;
		}
		while (std::strchr("-+ #0123456789.", c[1]) != nullptr)
			c++;
		c++;
		if (piece == pieces.end())
			throw std::logic_error(std::string("filled: too few pieces for ") + text);
		out += *piece++;
	}
	return out;
}

// The result line of N inches, whose centimetres print as CM.
std::string result(std::int32_t n, const char *cm)
{
	return filled(words::result, {std::to_string(n), cm});
}

std::string reason(const char *text, int error)
{
	return filled(text, {std::strerror(error)});
}

std::string line(std::int32_t n)
{
	char out[64];
	return std::string(out, model::result_line(n, out));
}

const unsigned char *bytes(const std::string &s)
{
	return reinterpret_cast<const unsigned char *>(s.data());
}

struct LineCase {
	std::int32_t inches;
	const char *centimetres;
	bool halfway;
};

class ResultLine : public testing::TestWithParam<LineCase> {};

TEST_P(ResultLine, MatchesTheSinglePrecisionValue)
{
	EXPECT_EQ(line(GetParam().inches), result(GetParam().inches, GetParam().centimetres));
	EXPECT_EQ(model::hundredths(GetParam().inches).halfway, GetParam().halfway);
}

INSTANTIATE_TEST_SUITE_P(Model, ResultLine, testing::Values(
	LineCase{0, "0.00", false},
	LineCase{1, "2.54", false},
	LineCase{10, "25.40", false},
	LineCase{-3, "-7.62", false},
	LineCase{7, "17.78", false},
	LineCase{12, "30.48", false},
	LineCase{5, "12.70", false},
	LineCase{51603, "131071.62", false},
	LineCase{51606, "131079.23", false},
	LineCase{51622, "131119.88", true},
	LineCase{51626, "131130.05", false},
	LineCase{51628, "131135.12", true},
	LineCase{-51628, "-131135.12", true},
	LineCase{51653, "131198.62", true},
	LineCase{825648, "2097145.88", true},
	LineCase{3302601, "8388606.50", false},
	LineCase{3302602, "8388609.00", false},
	LineCase{4999999, "12699997.00", false},
	LineCase{2147483647, "5454608384.00", false},
	LineCase{INT32_MIN, "-5454608384.00", false}),
	[](const testing::TestParamInfo<LineCase> &info) {
		std::int64_t n = info.param.inches;
		return (n < 0 ? "minus_" : "") + std::to_string(n < 0 ? -n : n);
	});

struct ReadCase {
	const char *input;
	std::int32_t inches;
	model::Read kind;
	std::size_t consumed;
};

class Reading : public testing::TestWithParam<ReadCase> {};

TEST_P(Reading, TakesWhiteSpaceSignAndDigits)
{
	const ReadCase &c = GetParam();
	model::Reading r = model::read(bytes(c.input), std::strlen(c.input));
	EXPECT_EQ(r.inches, c.inches);
	EXPECT_EQ(r.kind, c.kind);
	EXPECT_EQ(r.consumed, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(Model, Reading, testing::Values(
	ReadCase{"10\n", 10, model::Read::number, 2},
	ReadCase{" \t\n\v\f\r-3x", -3, model::Read::number, 8},
	ReadCase{"+7", 7, model::Read::number, 2},
	ReadCase{"-0", 0, model::Read::number, 2},
	ReadCase{"12.7", 12, model::Read::number, 2},
	ReadCase{"000000000000000000042", 42, model::Read::number, 21},
	ReadCase{"2147483647", 2147483647, model::Read::number, 10},
	ReadCase{"-2147483648", INT32_MIN, model::Read::number, 11},
	ReadCase{"2147483648", 2147483647, model::Read::too_large, 10},
	ReadCase{"-2147483649", INT32_MIN, model::Read::too_small, 11},
	ReadCase{"99999999999 ", 2147483647, model::Read::too_large, 11},
	ReadCase{"", 0, model::Read::nothing, 0},
	ReadCase{"abc", 0, model::Read::nothing, 0},
	ReadCase{"  -", 0, model::Read::nothing, 3},
	ReadCase{"+-5", 0, model::Read::nothing, 1},
	ReadCase{"- 5", 0, model::Read::nothing, 1}));

TEST(Reading, StopsAtNul)
{
	const unsigned char input[] = {' ', '\0', '5'};
	model::Reading r = model::read(input, sizeof input);
	EXPECT_EQ(r.kind, model::Read::nothing);
	EXPECT_EQ(r.consumed, 1u);
}

TEST(Reading, MeetsAReadErrorOnlyWhenItWantsMore)
{
	const unsigned char digits[] = {'1', '2'}, stopped[] = {'1', '2', 'x'};
	model::Reading r = model::read(digits, sizeof digits, true);
	EXPECT_EQ(r.kind, model::Read::read_error);
	EXPECT_EQ(r.inches, 12);
	EXPECT_EQ(r.consumed, 2u);
	EXPECT_EQ(model::read(stopped, sizeof stopped, true).kind, model::Read::number);
	EXPECT_EQ(model::read(nullptr, 0, true).kind, model::Read::read_error);
}

// A run that wrote these streams; in one file, the diagnostic stands where
// `err_at` says, by default right after the prompt.
Outcome fake(const std::string &out, int status, const std::string &err, long consumed,
             std::size_t err_at = prompt.size())
{
	Outcome run{};
	std::memcpy(run.out, out.data(), out.size());
	run.out_size = out.size();
	std::memcpy(run.err, err.data(), err.size());
	run.err_size = err.size();
	std::string both = out;
	both.insert(err_at < out.size() ? err_at : out.size(), err);
	std::memcpy(run.both, both.data(), both.size());
	run.both_size = both.size();
	run.status = status;
	run.consumed = consumed;
	return run;
}

TEST(Check, PassesTheRealProgram)
{
	const std::string inputs[] = {"51626\n", "abc", "-99999999999\n", std::string(" \0 7", 4)};
	for (const std::string &input : inputs) {
		Outcome run;
		run_in2cm(bytes(input), input.size(), run);
		EXPECT_EQ(check_run(bytes(input), input.size(), run), "") << input;
	}
}

// Short reads and a read error after some bytes, as a terminal or a pipe may
// give them; every piece size also crosses the refill of the input buffer.
TEST(Check, PassesTheRealProgramFedInPieces)
{
	const std::string inputs[] = {"12", "12x", "  -7", "", "99999999999", std::string(70000, ' ') + "42x"};
	const std::size_t chunks[] = {0, 1, 3, 4096};
	for (const std::string &input : inputs)
		for (std::size_t chunk : chunks)
			for (int read_error : {0, EIO}) {
				Feed feed;
				feed.chunk = chunk;
				feed.read_error = read_error;
				Outcome run;
				run_in2cm(bytes(input), input.size(), run, feed);
				EXPECT_EQ(check_run(bytes(input), input.size(), run, feed), "");
			}
}

// A read error after digits: the digits read still make the result line,
// and the run fails with the system's reason.
TEST(Check, ReadErrorAfterDigitsKeepsThem)
{
	Feed feed;
	feed.read_error = EIO;
	Outcome run;
	run_in2cm(bytes("12"), 2, run, feed);
	EXPECT_EQ(std::string(run.out, run.out_size), prompt + result(12, "30.48"));
	EXPECT_EQ(std::string(run.err, run.err_size), reason(words::read_error, EIO));
	EXPECT_EQ(run.status, 1);
}

// Whatever errno a read fails with, a FUSE file system's EPERM, an EBADF
// from an interposed read while descriptor 0 is open, it is a read error
// with that reason, after the prompt and before the result line.
TEST(Check, ReadErrorOfAnyErrno)
{
	// Descriptor 0 open, as a closed one would make EBADF a closed input.
	if (fcntl(STDIN_FILENO, F_GETFD) == -1) {
		ASSERT_EQ(open("/dev/null", O_RDONLY), STDIN_FILENO);
	}
	for (int error : {EPERM, EBADF, EIO, EINTR, EAGAIN, ENOMEM}) {
		const std::string diagnostic = reason(words::read_error, error);
		for (const std::string &input : {std::string("12"), std::string()}) {
			const std::string want = input.empty() ? result(0, "0.00") : result(12, "30.48");
			Feed feed;
			feed.read_error = error;
			Outcome run;
			run_in2cm(bytes(input), input.size(), run, feed);
			EXPECT_EQ(std::string(run.out, run.out_size), prompt + want) << error;
			EXPECT_EQ(std::string(run.err, run.err_size), diagnostic) << error;
			EXPECT_EQ(std::string(run.both, run.both_size), prompt + diagnostic + want) << error;
			EXPECT_EQ(run.status, 1) << error;
			EXPECT_EQ(check_run(bytes(input), input.size(), run, feed), "") << error;
		}
	}
}

// With descriptor 0 closed, a read that fails with EBADF is input that
// ended; one that fails with another errno, as an interposed or filtered
// read may, is still a read error.
TEST(Check, ClosedDescriptorOnlyWithEbadfIsInputThatEnded)
{
	const int saved = dup(STDIN_FILENO);
	close(STDIN_FILENO);
	struct {
		int error;
		std::string err;
		int status;
	} cases[] = {
		{EBADF, "", 0},
		{EPERM, reason(words::read_error, EPERM), 1},
		{ENOMEM, reason(words::read_error, ENOMEM), 1},
	};
	for (const auto &c : cases) {
		Feed feed;
		feed.read_error = c.error;
		Outcome run;
		run_in2cm(bytes("12"), 2, run, feed);
		EXPECT_EQ(std::string(run.out, run.out_size), prompt + result(12, "30.48")) << c.error;
		EXPECT_EQ(std::string(run.err, run.err_size), c.err) << c.error;
		EXPECT_EQ(run.status, c.status) << c.error;
	}
	if (saved >= 0) {
		dup2(saved, STDIN_FILENO);
		close(saved);
	}
}

// Both streams in one file: on every path that writes a diagnostic, it
// follows the prompt and stands before the result line.
TEST(Check, DiagnosticFollowsThePromptInOneFile)
{
	struct {
		std::string input;
		int read_error;
		std::string both;
	} cases[] = {
		{"abc", 0, prompt + words::no_number + result(0, "0.00")},
		{"2147483648", 0, prompt + words::too_large + result(2147483647, "5454608384.00")},
		{"-2147483649", 0, prompt + words::too_small + result(INT32_MIN, "-5454608384.00")},
		{"12", EIO, prompt + reason(words::read_error, EIO) + result(12, "30.48")},
	};
	for (const auto &c : cases) {
		Feed feed;
		feed.read_error = c.read_error;
		Outcome run;
		run_in2cm(bytes(c.input), c.input.size(), run, feed);
		EXPECT_EQ(std::string(run.both, run.both_size), c.both);
		EXPECT_EQ(check_run(bytes(c.input), c.input.size(), run, feed), "");
	}

	const std::string out = prompt + result(0, "0.00"), err = std::string(words::no_number);
	EXPECT_EQ(check_run(bytes("x"), 1, fake(out, 1, err, 0)), "");
	EXPECT_NE(check_run(bytes("x"), 1, fake(out, 1, err, 0, 0)), "");
	EXPECT_NE(check_run(bytes("x"), 1, fake(out, 1, err, 0, out.size())), "");
}

// A file or a pipe is read 64 KiB at a time; a terminal keeps the C
// library's buffer (main says why).
TEST(Harness, OnlyATerminalKeepsTheLibrarysBuffer)
{
	for (bool terminal : {false, true}) {
		Feed feed;
		feed.terminal = terminal;
		Outcome run;
		run_in2cm(bytes("10\n"), 3, run, feed);
		EXPECT_EQ(check_run(bytes("10\n"), 3, run, feed), "");
		if (terminal)
			EXPECT_LT(run.largest_read, 65536u);
		else
			EXPECT_EQ(run.largest_read, 65536u);
	}
}

// A write that failed before the last one, which went through, still lost
// output: the prompt, flushed before a diagnostic.
TEST(Harness, AnEarlierFailedWriteIsAWriteError)
{
	Feed feed;
	feed.first_write_fails = true;
	Outcome run;
	run_in2cm(bytes("abc"), 3, run, feed);
	EXPECT_EQ(std::string(run.err, run.err_size),
	          words::no_number + reason(words::write_error, EIO));
	EXPECT_EQ(run.status, 1);
}

TEST(Check, ReportsEveryKindOfDifference)
{
	const std::string input = "51626\n";
	const std::string good = prompt + result(51626, "131130.05");
	ASSERT_EQ(check_run(bytes(input), input.size(), fake(good, 0, "", 5)), "");

	// The digits that multiplying in single precision gives.
	std::string report = check_run(bytes(input), input.size(),
		fake(prompt + result(51626, "131130.03"), 0, "", 5));
	EXPECT_NE(report.find("131130.03"), std::string::npos) << report;
	EXPECT_NE(report.find("131130.05"), std::string::npos) << report;

	EXPECT_NE(check_run(bytes(input), input.size(), fake(good, 48, "", 5)), "");
	EXPECT_NE(check_run(bytes(input), input.size(), fake(good, 0, "in2cm: oops\n", 5)), "");
	EXPECT_NE(check_run(bytes(input), input.size(), fake(good, 0, "", 6)), "");
	EXPECT_NE(check_run(bytes(input), input.size(), fake(good + "\n", 0, "", 5)), "");
}

TEST(Check, WantsOneDiagnosticLineOnFailure)
{
	const std::string input = "x";
	const std::string out = prompt + result(0, "0.00");
	EXPECT_EQ(check_run(bytes(input), 1, fake(out, 1, std::string(words::no_number), 0)), "");
	EXPECT_NE(check_run(bytes(input), 1, fake(out, 1, "", 0)), "");
	EXPECT_NE(check_run(bytes(input), 1, fake(out, 0, "", 0)), "");
	EXPECT_NE(check_run(bytes(input), 1, fake(out, 1, "in2cm: a\nin2cm: b\n", 0)), "");
	// Without the program's name, and without the line's end.
	const std::string text = words::no_number;
	EXPECT_NE(check_run(bytes(input), 1, fake(out, 1, text.substr(text.find(' ') + 1), 0)), "");
	EXPECT_NE(check_run(bytes(input), 1, fake(out, 1, text.substr(0, text.size() - 1), 0)), "");
}

// Each failure has its own line: one swapped for another is a fault.
TEST(Check, WantsTheDiagnosticOfWhatWentWrong)
{
	const std::string small = "-99999999999\n";
	const std::string out = prompt + result(INT32_MIN, "-5454608384.00");
	const std::string right = std::string(words::too_small);
	EXPECT_EQ(check_run(bytes(small), small.size(), fake(out, 1, right, 12)), "");
	const std::string wrong[] = {
		std::string(words::too_large),
		std::string(words::no_number),
		reason(words::read_error, EIO),
	};
	for (const std::string &err : wrong)
		EXPECT_NE(check_run(bytes(small), small.size(), fake(out, 1, err, 12)), "") << err;

	Feed fails;
	fails.read_error = EIO;
	const std::string none = prompt + result(0, "0.00");
	EXPECT_NE(check_run(bytes(""), 0, fake(none, 1, std::string(words::no_number), 0), fails), "");
}

}  // namespace

// Differential fuzzer: arbitrary bytes as standard input to in2cm's own main,
// compared with the models of the reading rules and of the result line.
//
// The first byte of an input says how standard input hands over the rest:
// its low seven bits are the most bytes a read returns (0: as many as the C
// library asks for), and its high bit ends the bytes with a read error
// instead of their end.  So short reads, and a read error after any prefix,
// are checked against the model too.
#include "check.h"
#include "harness.h"
#include "words.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The longest input run, said at exit, so that a test can tell that inputs
// past the program's 64 KiB input buffer were fuzzed.
std::size_t longest = 0;

// A known fault, for the test that shows that the fuzzer stops on one:
// with IN2CM_FUZZ_BREAK in the environment, the prompt's last byte is
// taken out of what the program wrote.
const bool broken = std::getenv("IN2CM_FUZZ_BREAK") != nullptr;
const std::size_t prompt_last = sizeof words::prompt - 2;

void say_longest()
{
	std::fprintf(stderr, "in2cm-fuzz: the longest input was %zu bytes\n", longest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	static const bool registered = std::atexit(say_longest) == 0;
	(void)registered;
	if (size > longest)
		longest = size;
	if (size == 0)
		return 0;
	Feed feed;
	feed.chunk = data[0] & 0x7f;
	feed.read_error = (data[0] & 0x80) != 0 ? EIO : 0;
	Outcome run;
	run_in2cm(data + 1, size - 1, run, feed);
	if (broken && run.out_size > prompt_last) {
		std::memmove(run.out + prompt_last, run.out + prompt_last + 1, run.out_size - prompt_last - 1);
		run.out_size--;
	}
	std::string report = check_run(data + 1, size - 1, run, feed);
	if (!report.empty()) {
		std::fprintf(stderr, "in2cm-fuzz: mismatch on %s\n", report.c_str());
		std::abort();
	}
	return 0;
}

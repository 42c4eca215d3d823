// Differential fuzzer: arbitrary bytes as standard input to in2cm's own main,
// compared with the models of the reading rules and of the result line.
#include "check.h"
#include "harness.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	Outcome run;
	run_in2cm(data, size, run);
	std::string report = check_run(data, size, run);
	if (!report.empty()) {
		std::fprintf(stderr, "in2cm-fuzz: mismatch on %s\n", report.c_str());
		std::abort();
	}
	return 0;
}

#include "check.h"

#include "model.h"

#include <cstdio>
#include <cstring>

namespace {

const char prompt[] = "Input inches: ";

std::string quoted(const char *data, std::size_t size)
{
	std::string s = "\"";
	for (std::size_t i = 0; i < size; i++) {
		unsigned char c = static_cast<unsigned char>(data[i]);
		if (c == '"' || c == '\\') {
			s += '\\';
			s += static_cast<char>(c);
		} else if (c >= 0x20 && c < 0x7f) {
			s += static_cast<char>(c);
		} else {
			char hex[5];
			std::snprintf(hex, sizeof hex, "\\x%02x", c);
			s += hex;
		}
	}
	return s + "\"";
}

}  // namespace

std::string check_run(const unsigned char *input, std::size_t size, const Outcome &run)
{
	model::Reading reading = model::read(input, size);
	char want[128];
	std::size_t want_size = sizeof prompt - 1;
	std::memcpy(want, prompt, want_size);
	want_size += model::result_line(reading.inches, want + want_size);
	int want_status = reading.kind == model::Read::number ? 0 : 1;

	bool err_ok = want_status == 0
		? run.err_size == 0
		: run.err_size > 8 && std::memcmp(run.err, "in2cm: ", 7) == 0 &&
		  std::memchr(run.err, '\n', run.err_size) == run.err + run.err_size - 1;

	if (!run.overflow && run.out_size == want_size && std::memcmp(run.out, want, want_size) == 0 &&
	    run.status == want_status && err_ok && run.consumed == static_cast<long>(reading.consumed))
		return "";

	std::string report = "input " + quoted(reinterpret_cast<const char *>(input), size > 64 ? 64 : size);
	if (size > 64)
		report += "... (" + std::to_string(size) + " bytes)";
	report += ":\n  stdout " + quoted(run.out, run.out_size) + (run.overflow ? " (overflowed)" : "") +
	          "\n  want   " + quoted(want, want_size) +
	          "\n  status " + std::to_string(run.status) + ", want " + std::to_string(want_status) +
	          "\n  stderr " + quoted(run.err, run.err_size) + (want_status == 0 ? ", want nothing" : ", want one in2cm: line") +
	          "\n  stopped after " + std::to_string(run.consumed) + " bytes, want " + std::to_string(reading.consumed);
	return report;
}

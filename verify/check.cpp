#include "check.h"

#include "model.h"
#include "words.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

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

// A diagnostic of words.txt, its %s the system's reason for error.
std::string with_reason(const char *text, int error)
{
	std::string s = text;
	std::size_t at = s.find("%s");
	return at == std::string::npos ? s : s.replace(at, 2, std::strerror(error));
}

// The one line that standard error must hold after such a reading.
std::string diagnostic(model::Read kind, int read_error)
{
	switch (kind) {
	case model::Read::number:
		return "";
	case model::Read::nothing:
		return words::no_number;
	case model::Read::too_large:
		return words::too_large;
	case model::Read::too_small:
		return words::too_small;
	case model::Read::read_error:
		return with_reason(words::read_error, read_error);
	}
	return "?";
}

}  // namespace

std::string input_text(const unsigned char *input, std::size_t size, Feed feed)
{
	std::string text = "input " + quoted(reinterpret_cast<const char *>(input), size > 64 ? 64 : size);
	if (size > 64)
		text += "... (" + std::to_string(size) + " bytes)";
	if (feed.chunk != 0)
		text += ", " + std::to_string(feed.chunk) + " bytes a read";
	if (feed.read_error != 0)
		text += std::string(", then a read error (") + std::strerror(feed.read_error) + ")";
	return text;
}

std::string check_run(const unsigned char *input, std::size_t size, const Outcome &run, Feed feed)
{
	model::Reading reading = model::read(input, size, feed.read_error != 0);
	char want[128];
	std::size_t want_size = std::strlen(model::prompt);
	std::memcpy(want, model::prompt, want_size);
	want_size += model::result_line(reading.inches, want + want_size);
	int want_status = reading.kind == model::Read::number ? 0 : 1;

	std::string want_err = diagnostic(reading.kind, feed.read_error);
	bool err_ok = run.err_size == want_err.size() && std::memcmp(run.err, want_err.data(), want_err.size()) == 0;
	// In one file the diagnostic follows the prompt, on a line of its own.
	const std::size_t p = std::strlen(model::prompt), e = want_err.size();
	bool both_ok = run.both_size == want_size + e && std::memcmp(run.both, want, p) == 0 &&
	               std::memcmp(run.both + p, want_err.data(), e) == 0 &&
	               std::memcmp(run.both + p + e, want + p, want_size - p) == 0;

	if (!run.overflow && run.out_size == want_size && std::memcmp(run.out, want, want_size) == 0 &&
	    run.status == want_status && err_ok && both_ok && run.consumed == static_cast<long>(reading.consumed))
		return "";

	std::string want_both = std::string(want, p) + want_err + std::string(want + p, want_size - p);
	std::string report = input_text(input, size, feed) + ":\n  stdout " + quoted(run.out, run.out_size) + (run.overflow ? " (overflowed)" : "") +
	          "\n  want   " + quoted(want, want_size) +
	          "\n  status " + std::to_string(run.status) + ", want " + std::to_string(want_status) +
	          "\n  stderr " + quoted(run.err, run.err_size) + ", want " + quoted(want_err.data(), want_err.size()) +
	          "\n  both in one file " + quoted(run.both, run.both_size) +
	          ", want " + quoted(want_both.data(), want_both.size()) +
	          "\n  stopped after " + std::to_string(run.consumed) + " bytes, want " + std::to_string(reading.consumed);
	return report;
}

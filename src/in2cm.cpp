// in2cm: convert a length in whole inches to centimetres.
//
// Writes the prompt, reads one whole number from standard input and writes
// the length in centimetres with two decimals.  No line break is written.
// Exit status 0 when a number in range was read and the output was written,
// 1 otherwise, with one line on standard error saying why.

// The C library's own headers, not <cstdio> and its kin: the portable build
// compiles against a C library (musl) for which there is no C++ library.
#include <errno.h>
#include <float.h>
#include <stdio.h>
#include <string.h>

// The printed digits are those of the product rounded to double precision,
// then to single.  Where the compiler keeps doubles in wider registers (the
// x87 unit of 32-bit x86), it may skip the rounding to double, and other
// digits are printed (docs/x87.md has the figures), so such builds are
// refused.  Should <float.h> lack FLT_EVAL_METHOD, as MSVC's may, its x87
// code is what /arch:IA32 asks for.
#if defined(FLT_EVAL_METHOD)
static_assert(FLT_EVAL_METHOD == 0,
	"in2cm needs double arithmetic without excess precision: "
	"on 32-bit x86 build with -msse2 -mfpmath=sse");
#elif defined(_M_IX86_FP) && _M_IX86_FP < 2
#error "in2cm needs double arithmetic without excess precision: build with /arch:SSE2"
#endif

// The number is read a byte at a time so that memory stays flat however many
// digits or blanks arrive, without the stream's lock, which getc would take
// for every byte and a single-threaded program does not need.  Whether
// standard input is a terminal, and whether it was closed, only the system
// can say: a closed descriptor on POSIX, no handle at all on Windows.  (The
// harness that runs main in memory answers the terminal question itself.)
//
// POSIX's fflush of an input stream sets a seekable file's offset to the
// stream's position at once, so that the next reader of the file starts
// there even if a signal ends the program before exit would.  The fflush of
// Windows' C library throws the buffer away instead and moves nothing.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>
#define IN2CM_GETC() _fgetc_nolock(stdin)
#define IN2CM_IS_TERMINAL(stream) _isatty(_fileno(stream))
#define IN2CM_STDIN_CLOSED(error) \
	((void)(error), GetStdHandle(STD_INPUT_HANDLE) == nullptr || \
	                GetStdHandle(STD_INPUT_HANDLE) == INVALID_HANDLE_VALUE)
#define IN2CM_SYNC_INPUT() ((void)0)
#else
#include <fcntl.h>
#include <unistd.h>
#define IN2CM_GETC() getc_unlocked(stdin)
#ifndef IN2CM_IS_TERMINAL
#define IN2CM_IS_TERMINAL(stream) isatty(fileno(stream))
#endif
#define IN2CM_STDIN_CLOSED(error) ((error) == EBADF && fcntl(STDIN_FILENO, F_GETFD) == -1)
#define IN2CM_SYNC_INPUT() ((void)fflush(stdin))
#endif

int main()
{
	// A larger input buffer than the default 4 KiB means sixteen times fewer
	// reads on a long file or pipe.  Line buffering, the terminal's default,
	// keeps the C library's rule of showing a terminal's prompt before it
	// reads.  A terminal keeps the C library's own buffer: it hands over a
	// line at a time anyway, and the console of Windows 7 and earlier fails
	// a read of 64 KiB.  The buffer is static because the stream uses it
	// until exit closes it, after main's frame is gone.
	static char buffer[1 << 16];
	if (!IN2CM_IS_TERMINAL(stdin))
		setvbuf(stdin, buffer, _IOLBF, sizeof buffer);

	printf("Input inches: ");
	// A prompt on a terminal shows before the program waits for input.
	// glibc flushes a line-buffered stdout, a terminal's, as a read of a
	// line-buffered stdin starts; musl does not.
	if (IN2CM_IS_TERMINAL(stdout))
		fflush(stdout);

	// Leading white space is what the C locale calls white space.
	int c;
	do
		c = IN2CM_GETC();
	while (c == ' ' || (c >= '\t' && c <= '\r'));

	bool negative = c == '-';
	if (c == '-' || c == '+')
		c = IN2CM_GETC();

	// The magnitude saturates just past the 32-bit range, so that any run of
	// digits is read in constant memory and still known to be out of range.
	// Leading zeros add nothing to it, however many there are.
	const unsigned long long limit = 2147483648ULL;
	unsigned long long magnitude = 0;
	bool digits = false;
	for (; c >= '0' && c <= '9'; c = IN2CM_GETC()) {
		digits = true;
		if (magnitude <= limit)
			magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
	}

	// Whatever stopped the number belongs to the next reader of the stream:
	// pushed back, it is where a seekable file's offset is left.
	int read_errno = 0;
	if (c != EOF) {
		ungetc(c, stdin);
		IN2CM_SYNC_INPUT();
	} else if (ferror(stdin)) {
		// A closed standard input is no more than input that ended; one open
		// for writing only is a read that failed.
		read_errno = errno;
		if (IN2CM_STDIN_CLOSED(read_errno))
			read_errno = 0;
	}

	int inches = 0;
	const char *problem = nullptr;
	if (!digits) {
		problem = "no number was read";
	} else if (negative) {
		if (magnitude > limit)
			problem = "number too small: the range is -2147483648 to 2147483647";
		inches = magnitude >= limit ? -2147483647 - 1 : -static_cast<int>(magnitude);
	} else {
		if (magnitude > limit - 1)
			problem = "number too large: the range is -2147483648 to 2147483647";
		inches = magnitude >= limit ? 2147483647 : static_cast<int>(magnitude);
	}

	// The product is formed in double precision and only then narrowed to
	// single precision, whose value decides the printed hundredths.
	const float centimetres = static_cast<float>(inches * 2.54);

	// A diagnostic goes out before the result line, so that in a terminal
	// the result line does not run into it, and after what stdout holds, so
	// that the two keep their order when they share a file.
	if (read_errno != 0 || problem != nullptr)
		fflush(stdout);
	if (read_errno != 0)
		fprintf(stderr, "in2cm: cannot read standard input: %s\n", strerror(read_errno));
	else if (problem != nullptr)
		fprintf(stderr, "in2cm: %s\n", problem);

	printf("%d inches =%.2f centimetre", inches, static_cast<double>(centimetres));

	// Output is buffered: a full disk or a closed stdout shows only here.
	if (fflush(stdout) != 0 || ferror(stdout)) {
		fprintf(stderr, "in2cm: write error: %s\n", strerror(errno));
		return 1;
	}
	return read_errno != 0 || problem != nullptr ? 1 : 0;
}

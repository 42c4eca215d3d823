// in2cm-sweep: runs the program's own main, compiled in, on inch counts
// and checks each result line against the exact model, where in2cm-verify
// cannot be built: against musl, which has no C++ library, so that the
// digits of musl's printf are checked as glibc's are.  It uses the C
// library only.
//   in2cm-sweep FROM TO [STEP]
// runs FROM, FROM + STEP, ... up to TO (STEP 1 by default), each written
// as its digits with a line end, and ends with "N checked, M mismatches",
// after the first mismatches in full; it exits 0 only with none.  With
// IN2CM_SWEEP_BREAK in the environment each count is held to another's
// line, the known fault on which every count must mismatch.
#include "harness.h"
#include "model.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool number(const char *text, int64_t *value)
{
	char *end;
	long long v = strtoll(text, &end, 10);
	*value = v;
	return *text != '\0' && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX;
}

// The count as its digits and a line end: not written by printf, whose
// digits are under test.
size_t digits(int64_t count, unsigned char *out)
{
	size_t n = 0;
	uint64_t magnitude = count < 0 ? static_cast<uint64_t>(-count) : static_cast<uint64_t>(count);
	if (count < 0)
		out[n++] = '-';
	unsigned char reversed[20];
	size_t k = 0;
	do
		reversed[k++] = static_cast<unsigned char>('0' + magnitude % 10);
	while ((magnitude /= 10) != 0);
	while (k > 0)
		out[n++] = reversed[--k];
	out[n++] = '\n';
	return n;
}

}  // namespace

int main(int argc, char **argv)
{
	int64_t from, to, step = 1;
	if ((argc != 3 && argc != 4) || !number(argv[1], &from) || !number(argv[2], &to) ||
	    (argc == 4 && (!number(argv[3], &step) || step < 1)) || from > to) {
		fprintf(stderr, "usage: in2cm-sweep FROM TO [STEP], counts of 32 bits, FROM <= TO, STEP >= 1\n");
		return 2;
	}
	const bool broken = getenv("IN2CM_SWEEP_BREAK") != nullptr;
	unsigned long long checked = 0, mismatches = 0;
	for (int64_t count = from; count <= to; count += step) {
		unsigned char input[24];
		size_t size = digits(count, input);
		Outcome run;
		run_in2cm(input, size, run);
		char want[128];
		size_t want_size = strlen(model::prompt);
		memcpy(want, model::prompt, want_size);
		want_size += model::result_line(static_cast<int32_t>(broken ? count ^ 1 : count), want + want_size);
		checked++;
		if (run.status == 0 && run.err_size == 0 && !run.overflow && run.out_size == want_size &&
		    memcmp(run.out, want, want_size) == 0)
			continue;
		if (++mismatches <= 10)
			printf("mismatch at %lld: status %d, stdout \"%.*s\", stderr \"%.*s\", want \"%.*s\"\n",
			       static_cast<long long>(count), run.status, static_cast<int>(run.out_size), run.out,
			       static_cast<int>(run.err_size), run.err, static_cast<int>(want_size), want);
	}
	printf("%llu checked, %llu mismatches\n", checked, mismatches);
	return mismatches == 0 ? 0 : 1;
}

// Prints the C library's reason for each errno named, one a line: the
// words that the program's diagnostics end in, as this system has them
// (glibc's, musl's and Windows' differ).  The C headers: a build against
// musl has no C++ library.
#include <errno.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
	static const struct {
		const char *name;
		int number;
	} known[] = {
		{"EBADF", EBADF}, {"EINVAL", EINVAL}, {"EIO", EIO},
		{"EISDIR", EISDIR}, {"ENOSPC", ENOSPC}, {"EPIPE", EPIPE},
	};
	for (int i = 1; i < argc; i++) {
		const char *reason = nullptr;
		for (const auto &k : known)
			if (strcmp(argv[i], k.name) == 0)
				reason = strerror(k.number);
		if (reason == nullptr) {
			fprintf(stderr, "strerror: no errno %s here\n", argv[i]);
			return 2;
		}
		printf("%s\n", reason);
	}
	return fflush(stdout) == 0 ? 0 : 1;
}

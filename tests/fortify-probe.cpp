// Prints as in2cm prints, and no more: what the compiler and the C library
// fortify of that with the build's flags, the hardening check wants of
// in2cm.
#include <cstdio>

int main(int argc, char **)
{
	std::printf("%d inches\n", argc);
	std::fprintf(stderr, "%s\n", argc > 1 ? "more" : "one");
	return 0;
}

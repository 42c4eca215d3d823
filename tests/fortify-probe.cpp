// Prints as in2cm prints, and no more: what the compiler and the C library
// fortify of that with the build's flags, the hardening check wants of
// in2cm.
#include <stdio.h>

int main(int argc, char **)
{
	printf("%d inches\n", argc);
	fprintf(stderr, "%s\n", argc > 1 ? "more" : "one");
	return 0;
}

// The yardstick: in2cm written the way a textbook writes it.  It is
// another program, kept as the textbook has it: its words are not held to
// the tests' words file, and a change of in2cm's words leaves it alone.
#include <cstdio>

int main()
{
	int inches;
	std::printf("Input inches: ");
	std::scanf("%d", &inches);
	float centimetres = inches * 2.54;
	std::printf("%d inches =%.2f centimetre", inches, centimetres);
	return 0;
}

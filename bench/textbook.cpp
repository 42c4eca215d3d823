// The yardstick: in2cm written the way a textbook writes it.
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

/* The floor: a static program that does nothing but return from main.  No
 * program that starts through the C library can start faster than it on
 * the same machine. */
int main(void)
{
	return 0;
}

/* The floor: a static program that does nothing.  No program can start
 * faster than it on the same machine. */
int main(void)
{
	return 0;
}

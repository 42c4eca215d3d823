// What mutate.py must make of each kind of code that it changes, counted
// by hand: a line's "census(PLATFORM):" comment gives how many mutants of
// each kind that line must give, and a line without one must give none.
// The tool counts its mutants of this file against these before it
// mutates the program, so that a kind of change that it stops making, or
// makes twice, or puts on the wrong platform, fails.  Only read, never
// built.
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#define IN2CM_READY(x) ((x) == 0)  // census(windows): relational 5, constant 2
#define IN2CM_SYNC() ((void)0)
#else
#define IN2CM_READY(x) ((x) != 0)  // census(linux): relational 5, constant 2
#endif

int census(int a, int b)
{
	if (a < b)  // census(linux): relational 5, condition 2
		return -a;  // census(linux): unary 1
	while (!b && a)  // census(linux): not 1, logical 1, condition 2
		b = a >> 1;  // census(linux): shift 1, constant 2
	for (int i = 0; i < 3 || b; i++)  // census(linux): constant 5, relational 5, logical 1, condition 2
		b = b * 2 + static_cast<int>('a');  // census(linux): arithmetic 8, constant 6
	printf("%d", a ? b : a);  // census(linux): statement 1, ternary 1
	if (strlen("x") > 0) {  // census(linux): relational 5, constant 2, condition 2, call 1
		puts("y");  // census(linux): statement 1
	}
#ifdef _WIN32
	IN2CM_SYNC();  // census(windows): statement 1
#endif
	return IN2CM_READY(b);
}

// Runs the program's own main with INVALID_HANDLE_VALUE as its standard
// input handle and descriptor 0 closed, as a Windows parent may start it.
// Wine hands a child NULL instead, so here the program meets that handle
// only in a process of its own.  Exits with the program's status.
#include <windows.h>
#include <io.h>

#define main in2cm_main
#include "../src/in2cm.cpp"
#undef main

int main()
{
	_close(0);
	SetStdHandle(STD_INPUT_HANDLE, INVALID_HANDLE_VALUE);
	return in2cm_main();
}

// Starts a program with no standard input handle at all, as a Windows parent
// may, with standard output and standard error its own; exits with the
// program's status.  A parent may say "no handle" either way: NULL, or
// INVALID_HANDLE_VALUE (which wine 8 hands the child as NULL, so only a
// real Windows tells the two apart).  Usage: no_stdin PROGRAM null|invalid
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
	if (argc != 3 || (std::strcmp(argv[2], "null") != 0 && std::strcmp(argv[2], "invalid") != 0)) {
		std::fprintf(stderr, "usage: no_stdin PROGRAM null|invalid\n");
		return 2;
	}
	STARTUPINFOA start{};
	start.cb = sizeof start;
	start.dwFlags = STARTF_USESTDHANDLES;
	start.hStdInput = std::strcmp(argv[2], "null") == 0 ? nullptr : INVALID_HANDLE_VALUE;
	start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
	start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	PROCESS_INFORMATION process{};
	if (!CreateProcessA(argv[1], nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
		std::fprintf(stderr, "no_stdin: cannot start %s: error %lu\n", argv[1], GetLastError());
		return 2;
	}
	DWORD status = 2;
	WaitForSingleObject(process.hProcess, INFINITE);
	GetExitCodeProcess(process.hProcess, &status);
	return static_cast<int>(status);
}

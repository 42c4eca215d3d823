// Starts a program with no standard input handle at all, as a Windows parent
// may, with standard output and standard error its own; exits with the
// program's status.  Usage: no_stdin PROGRAM
#include <windows.h>

#include <cstdio>

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: no_stdin PROGRAM\n");
		return 2;
	}
	STARTUPINFOA start{};
	start.cb = sizeof start;
	start.dwFlags = STARTF_USESTDHANDLES;
	start.hStdInput = nullptr;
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

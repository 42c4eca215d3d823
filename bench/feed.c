/* feed FILE PROGRAM [ARG...]: opens FILE as standard input and becomes
 * PROGRAM.  hyperfine -N gives every program /dev/null as standard input;
 * started through feed, each gets its input and pays for the same one
 * extra exec, the floor among them. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	int fd = argc < 3 ? -1 : open(argv[1], O_RDONLY);
	if (fd < 0 || dup2(fd, 0) < 0)
		return 127;
	execv(argv[2], argv + 2);
	return 127;
}

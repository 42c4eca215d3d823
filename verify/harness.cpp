#include "harness.h"
#include "hooks.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

int in2cm_main();

namespace {

struct Source {
	const unsigned char *data;
	size_t size;
	size_t pos;
	Feed feed;
	size_t largest_read;
};

ssize_t source_read(void *cookie, char *buf, size_t n)
{
	auto *s = static_cast<Source *>(cookie);
	if (n > s->largest_read)
		s->largest_read = n;
	size_t left = s->size - s->pos;
	if (left == 0 && s->feed.read_error != 0) {
		errno = s->feed.read_error;
		return -1;
	}
	if (s->feed.chunk != 0 && n > s->feed.chunk)
		n = s->feed.chunk;
	if (n > left)
		n = left;
	memcpy(buf, s->data + s->pos, n);
	s->pos += n;
	return static_cast<ssize_t>(n);
}

// glibc's cookie streams seek with a 64-bit offset on every CPU, musl's
// with off_t, which is 64 bits on every CPU of musl's.
#ifdef __GLIBC__
typedef off64_t seek_offset;
#else
typedef off_t seek_offset;
#endif

// A file in memory can be seeked as a file on disk: ftell asks where it is,
// and fflush moves it back to the byte that the program pushed back.
int source_seek(void *cookie, seek_offset *offset, int whence)
{
	auto *s = static_cast<Source *>(cookie);
	seek_offset base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<seek_offset>(s->pos)
	                                                               : static_cast<seek_offset>(s->size);
	seek_offset to = base + *offset;
	if (to < 0 || to > static_cast<seek_offset>(s->size)) {
		errno = EINVAL;
		return -1;
	}
	s->pos = static_cast<size_t>(to);
	*offset = to;
	return 0;
}

struct Sink {
	char *buf;
	size_t cap;
	size_t *size;
	bool *overflow;
	Sink *also;  // the file that both streams write to
	int failures;  // writes still to fail
};

ssize_t sink_write(void *cookie, const char *buf, size_t n)
{
	auto *sink = static_cast<Sink *>(cookie);
	if (sink->failures > 0) {
		sink->failures--;
		errno = EIO;
		return -1;
	}
	for (auto *s = sink; s != nullptr; s = s->also) {
		size_t room = s->cap - *s->size, taken = n > room ? room : n;
		*s->overflow |= n > room;
		memcpy(s->buf + *s->size, buf, taken);
		*s->size += taken;
	}
	return static_cast<ssize_t>(n);
}

bool stdin_is_terminal = false;

}  // namespace

#ifndef __GLIBC__
FILE *in2cm_harness_streams[3];
#endif

bool in2cm_harness_is_terminal(FILE *stream)
{
	return stream == stdin && stdin_is_terminal;
}

void run_in2cm(const unsigned char *input, size_t size, Outcome &run, Feed feed)
{
	run.out_size = run.err_size = run.both_size = 0;
	run.overflow = false;
	Source source{input, size, 0, feed, 0};
	Sink both{run.both, sizeof run.both, &run.both_size, &run.overflow, nullptr, 0};
	Sink out{run.out, sizeof run.out, &run.out_size, &run.overflow, &both, feed.first_write_fails ? 1 : 0};
	Sink err{run.err, sizeof run.err, &run.err_size, &run.overflow, &both, 0};
	stdin_is_terminal = feed.terminal;

	FILE *saved_in = stdin, *saved_out = stdout, *saved_err = stderr;
	stdin = fopencookie(&source, "r", {source_read, nullptr, source_seek, nullptr});
	stdout = fopencookie(&out, "w", {nullptr, sink_write, nullptr, nullptr});
	stderr = fopencookie(&err, "w", {nullptr, sink_write, nullptr, nullptr});
	if (stdin == nullptr || stdout == nullptr || stderr == nullptr) {
		perror("run_in2cm: fopencookie");
		abort();
	}
	// Standard error is unbuffered, as the C library makes it.
	setvbuf(stderr, nullptr, _IONBF, 0);

	run.status = in2cm_main();
	run.consumed = ftell(stdin);
	run.largest_read = source.largest_read;

	fclose(stdin);
	fclose(stdout);
	fclose(stderr);
	stdin = saved_in;
	stdout = saved_out;
	stderr = saved_err;
}

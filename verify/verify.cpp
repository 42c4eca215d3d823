// in2cm-verify: runs in2cm's main and compares every run with the exact
// model: on inch counts, or on every short byte stream.
//
//   in2cm-verify [--all | --part K/N | --streams N [--bytes M] | --spread N] [--jobs N]
//
// See usage below for what each option checks.  Exit status 0 only when
// nothing differs, 1 when something does, 2 on a usage or system error.

#include "check.h"
#include "harness.h"
#include "model.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

const char usage[] =
	"usage: in2cm-verify [--all | --part K/N | --streams N [--bytes M] | --spread N] [--jobs N]\n"
	"  (none)       a slice: every count of magnitude up to 1000000, 1024 at each\n"
	"               end of the range, and --spread counts spread evenly\n"
	"  --spread N   how many counts the slice spreads: a power of two from\n"
	"               1048576 (2^20) to 4294967296 (2^32); default 16777216\n"
	"  --all        every count from -2147483648 to 2147483647\n"
	"  --part K/N   the K-th (from 0) of N equal runs of all counts, N a power of\n"
	"               two up to 4096\n"
	"  --streams N  every byte stream of up to N symbols (N from 0 to 8) of an\n"
	"               alphabet of the bytes that reading tells apart, and every\n"
	"               stream of up to --bytes M bytes (M from 0 to 3, default 3);\n"
	"               each ends at end of input or in a read error, and is fed\n"
	"               whole or one byte a read\n"
	"  --jobs N     processes to run (default: one a processor)\n";

enum class Mode { slice, all, streams };

struct Options {
	Mode mode = Mode::slice;
	unsigned part = 0, parts = 1;
	std::uint64_t spread = 1 << 24;
	int symbols = 0;
	int bytes = 3;
	long workers = sysconf(_SC_NPROCESSORS_ONLN);
};

// A whole decimal number from low to high, and nothing else.
template <typename T>
bool number(const char *text, unsigned long long low, unsigned long long high, T &out)
{
	char *end = nullptr;
	errno = 0;
	unsigned long long n = std::strtoull(text, &end, 10);
	if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || n < low || n > high)
		return false;
	out = static_cast<T>(n);
	return true;
}

bool parse(int argc, char **argv, Options &o)
{
	for (int i = 1; i < argc; i++) {
		const char *arg = argv[i], *value = i + 1 < argc ? argv[i + 1] : nullptr;
		if (std::strcmp(arg, "--all") == 0) {
			o.mode = Mode::all;
			continue;
		}
		if (value == nullptr)
			return false;
		i++;
		if (std::strcmp(arg, "--part") == 0) {
			if (std::sscanf(value, "%u/%u", &o.part, &o.parts) != 2 || o.parts == 0 || o.part >= o.parts ||
			    (o.parts & (o.parts - 1)) != 0 || o.parts > 4096)
				return false;
			o.mode = Mode::all;
		} else if (std::strcmp(arg, "--streams") == 0) {
			if (!number(value, 0, 8, o.symbols))
				return false;
			o.mode = Mode::streams;
		} else if (std::strcmp(arg, "--bytes") == 0) {
			if (!number(value, 0, 3, o.bytes))
				return false;
		} else if (std::strcmp(arg, "--jobs") == 0) {
			if (!number(value, 1, 256, o.workers))
				return false;
		} else if (std::strcmp(arg, "--spread") == 0) {
			if (!number(value, 1 << 20, std::uint64_t(1) << 32, o.spread) || (o.spread & (o.spread - 1)) != 0)
				return false;
		} else {
			return false;
		}
	}
	if (o.workers < 1)
		o.workers = 1;
	return true;
}

const int bands = 17;          // below 2^17 cm, then [2^k, 2^(k+1)) for k = 17..32
const int kept_reports = 4;    // mismatches each worker keeps in full
const std::uint64_t block = 1 << 16;

// What one worker found; workers share these through memory that fork
// leaves shared.
struct Stats {
	std::atomic<std::uint64_t> done;   // items, for the progress line
	std::uint64_t checked;             // runs
	std::uint64_t mismatches;
	std::uint64_t count[bands];
	std::uint64_t halfway[bands];
	std::int64_t largest[bands];       // |printed - exact|, in hundredths
	std::int32_t largest_at[bands];
	std::uint64_t streams[2][9];       // streams run, of symbols and of bytes, by length
	std::uint64_t part_count[4];       // the slice's parts: counts run, least and greatest
	std::int32_t part_least[4], part_greatest[4];
	std::uint64_t eighths[8];          // the spread's counts, by eighth of the range
	int reports;
	char report[kept_reports][1024];
	// The run under way, for the watch that run_workers keeps: how many
	// have begun, whether one is going, and its input.
	std::atomic<std::uint64_t> begun;
	std::atomic<bool> running;
	unsigned char input[16];
	std::size_t size;
	Feed feed;
};

// With IN2CM_VERIFY_BREAK in the environment every run spins instead: the
// known fault that shows that the watch on runs that do not end works.
const bool broken = std::getenv("IN2CM_VERIFY_BREAK") != nullptr;

void check(const unsigned char *input, std::size_t size, Feed feed, Stats &s)
{
	Outcome run;
	std::memcpy(s.input, input, size < sizeof s.input ? size : sizeof s.input);
	s.size = size;
	s.feed = feed;
	s.begun.fetch_add(1, std::memory_order_release);
	s.running.store(true, std::memory_order_release);
	if (broken)
		for (volatile bool spin = true; spin;)
			;
	run_in2cm(input, size, run, feed);
	s.running.store(false, std::memory_order_release);
	std::string report = check_run(input, size, run, feed);
	s.checked++;
	if (!report.empty()) {
		if (s.reports < kept_reports)
			std::snprintf(s.report[s.reports++], sizeof s.report[0], "%s", report.c_str());
		s.mismatches++;
	}
}

// Inch counts, written as "%d\n".  The slice is every count of magnitude up
// to 1,000,000, then 1024 at each end of the range, then one count in each
// of `spread` equal runs of the range, at an offset that varies.
const std::uint64_t slice_near = 2000001;
const std::uint64_t slice_ends = 1024;

std::int32_t slice_count(std::uint64_t i, std::uint64_t spread)
{
	if (i < slice_near)
		return static_cast<std::int32_t>(static_cast<std::int64_t>(i) - 1000000);
	i -= slice_near;
	if (i < slice_ends)
		return static_cast<std::int32_t>(INT32_MIN + static_cast<std::int64_t>(i));
	i -= slice_ends;
	if (i < slice_ends)
		return static_cast<std::int32_t>(INT32_MAX - static_cast<std::int64_t>(i));
	i -= slice_ends;
	std::uint64_t step = (std::uint64_t(1) << 32) / spread;
	return static_cast<std::int32_t>(INT32_MIN + static_cast<std::int64_t>(i * step + i * 167 % step));
}

// Which part of the slice count i is in: near 0, the low end, the high end,
// the spread.  What each part ran is reported, so that a test can tell a
// part that samples other counts than it should, which the total would not.
const char *const part_names[4] = {"near zero", "low end", "high end", "spread"};

int slice_part(std::uint64_t i)
{
	return i < slice_near ? 0 : i < slice_near + slice_ends ? 1 : i < slice_near + 2 * slice_ends ? 2 : 3;
}

void count_part(std::uint64_t i, std::int32_t n, Stats &s)
{
	int part = slice_part(i);
	if (s.part_count[part]++ == 0 || n < s.part_least[part])
		s.part_least[part] = n;
	if (s.part_count[part] == 1 || n > s.part_greatest[part])
		s.part_greatest[part] = n;
	if (part == 3)
		s.eighths[(static_cast<std::int64_t>(n) - INT32_MIN) >> 29]++;
}

std::uint64_t part_size(const Options &o)
{
	return (std::uint64_t(1) << 32) / o.parts;
}

// Whether a band's largest difference, diff at n, should replace the one
// kept, which the band's first count always does.  Ties go to the count of
// smaller magnitude, then to the positive one, so that the table names the
// same count however the counts were shared out among the workers.
bool replaces(std::int64_t diff, std::int32_t n, bool first, std::int64_t largest, std::int32_t at)
{
	auto rank = [](std::int32_t k) { return 2 * std::llabs(k) + (k < 0); };
	return first || diff > largest || (diff == largest && rank(n) < rank(at));
}

void check_count(std::int32_t n, Stats &s)
{
	unsigned char input[16];
	int len = std::snprintf(reinterpret_cast<char *>(input), sizeof input, "%d\n", n);
	check(input, static_cast<std::size_t>(len), Feed{}, s);

	model::Hundredths h = model::hundredths(n);
	int band = h.log2 < 17 ? 0 : h.log2 - 16;
	std::int64_t diff = h.value - 254 * static_cast<std::int64_t>(n);
	if (diff < 0)
		diff = -diff;
	s.count[band]++;
	s.halfway[band] += h.halfway;
	if (replaces(diff, n, s.count[band] == 1, s.largest[band], s.largest_at[band])) {
		s.largest[band] = diff;
		s.largest_at[band] = n;
	}
}

// Streams: first every string of up to `symbols` symbols of the alphabet,
// shortest first, then every string of 1 to `bytes` bytes.
const unsigned char alphabet[] = {' ', '\t', '\n', '\v', '\f', '\r', '+', '-', '0', '1', '9',
                                  'a', '.', '\0', 0x80, 0xff};
const std::uint64_t letters = sizeof alphabet;

std::uint64_t power(std::uint64_t base, int exponent)
{
	std::uint64_t p = 1;
	while (exponent-- > 0)
		p *= base;
	return p;
}

std::uint64_t stream_total(const Options &o)
{
	std::uint64_t total = 0;
	for (int k = 0; k <= o.symbols; k++)
		total += power(letters, k);
	for (int k = 1; k <= o.bytes; k++)
		total += power(256, k);
	return total;
}

// Writes stream number i into out and returns its length; bytes says
// whether it is one of arbitrary bytes, not of the alphabet's symbols.
std::size_t stream(std::uint64_t i, const Options &o, unsigned char *out, bool &bytes)
{
	std::uint64_t base = letters;
	int length = 0;
	for (;; length++) {
		if (length > o.symbols && base == letters) {
			base = 256;
			length = 1;
		}
		std::uint64_t n = power(base, length);
		if (i < n)
			break;
		i -= n;
	}
	for (int k = length - 1; k >= 0; k--, i /= base)
		out[k] = base == 256 ? static_cast<unsigned char>(i % base) : alphabet[i % base];
	bytes = base == 256;
	return static_cast<std::size_t>(length);
}

void check_stream(std::uint64_t i, const Options &o, Stats &s)
{
	unsigned char input[16];
	bool bytes = false;
	std::size_t size = stream(i, o, input, bytes);
	s.streams[bytes][size]++;
	for (std::size_t chunk : {0, 1})
		for (int read_error : {0, EIO}) {
			Feed feed;
			feed.chunk = chunk;
			feed.read_error = read_error;
			check(input, size, feed, s);
		}
}

std::uint64_t total_items(const Options &o)
{
	switch (o.mode) {
	case Mode::slice:
		return slice_near + 2 * slice_ends + o.spread;
	case Mode::all:
		return part_size(o);
	case Mode::streams:
		return stream_total(o);
	}
	return 0;
}

void work(const Options &o, int worker, Stats &s)
{
	const std::uint64_t total = total_items(o), first = part_size(o) * o.part;
	for (std::uint64_t start = worker * block; start < total; start += o.workers * block) {
		std::uint64_t end = start + block < total ? start + block : total;
		for (std::uint64_t i = start; i < end; i++) {
			switch (o.mode) {
			case Mode::slice: {
				std::int32_t n = slice_count(i, o.spread);
				count_part(i, n, s);
				check_count(n, s);
				break;
			}
			case Mode::all:
				check_count(static_cast<std::int32_t>(INT32_MIN + static_cast<std::int64_t>(first + i)), s);
				break;
			case Mode::streams:
				check_stream(i, o, s);
				break;
			}
		}
		s.done.store(s.done.load(std::memory_order_relaxed) + (end - start), std::memory_order_relaxed);
	}
}

std::string clock_text(double seconds)
{
	long s = static_cast<long>(seconds + 0.5);
	char text[32];
	std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
	return text;
}

// A run that never ends (a loop that reads on at the end of input, say)
// would leave the whole check waiting.  A run takes microseconds, under an
// emulator too; one that has taken this much of its worker's processor
// time is reported as a mismatch, with its input, and the worker stopped.
// Processor time, not the clock's: a crowded machine does not make it run
// out sooner.
const long hang_ms = 250;

// What a worker's processor clock reads, in ms; -1 if it cannot be read.
long cpu_ms(clockid_t clock)
{
	timespec t;
	if (clock_gettime(clock, &t) != 0)
		return -1;
	return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void report_hang(Stats &s)
{
	std::string text = input_text(s.input, s.size < sizeof s.input ? s.size : sizeof s.input, s.feed) +
	                   ": the run did not end within " + std::to_string(hang_ms) + " ms of processor time";
	int slot = s.reports < kept_reports ? s.reports++ : kept_reports - 1;
	std::snprintf(s.report[slot], sizeof s.report[0], "%s", text.c_str());
	s.checked++;
	s.mismatches++;
}

// Runs the workers as processes, not threads, as each run swaps its
// process's standard streams, and watches their runs; the full sweep shows
// its progress.  Returns false when a worker died.
bool run_workers(const Options &o, Stats *stats, double &seconds)
{
	const std::uint64_t total = total_items(o);
	std::fflush(nullptr);
	auto started = std::chrono::steady_clock::now();
	struct Watch {
		pid_t pid;
		clockid_t clock;
		std::uint64_t begun;
		long since;  // the processor time when that run was first seen
	};
	std::vector<Watch> watches(static_cast<std::size_t>(o.workers));
	for (int w = 0; w < o.workers; w++) {
		pid_t pid = fork();
		if (pid < 0) {
			std::perror("in2cm-verify: fork");
			return false;
		}
		if (pid == 0) {
			work(o, w, stats[w]);
			_exit(0);
		}
		Watch &watch = watches[w];
		watch = {pid, 0, 0, -1};
		if (clock_getcpuclockid(pid, &watch.clock) != 0) {
			std::fprintf(stderr, "in2cm-verify: cannot read the processor time of a worker\n");
			return false;
		}
	}

	int running = static_cast<int>(o.workers), failed = 0, hung = 0;
	auto shown = started;
	// Quick checks end in a few ms: the first looks come soon after the
	// start, then further apart.
	auto pause = std::chrono::milliseconds(1);
	while (running > 0) {
		int status;
		pid_t pid = waitpid(-1, &status, WNOHANG);
		if (pid > 0) {
			running--;
			for (Watch &watch : watches)
				if (watch.pid == pid)
					watch.pid = 0;
			failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
			continue;
		}
		if (pid < 0) {
			std::perror("in2cm-verify: waitpid");
			return false;
		}
		std::this_thread::sleep_for(pause);
		if (pause < std::chrono::milliseconds(50))
			pause *= 2;
		for (int w = 0; w < o.workers; w++) {
			Watch &watch = watches[w];
			Stats &s = stats[w];
			if (watch.pid == 0)
				continue;
			long now = cpu_ms(watch.clock);
			std::uint64_t begun = s.begun.load(std::memory_order_acquire);
			if (!s.running.load(std::memory_order_acquire) || begun != watch.begun || watch.since < 0) {
				watch.begun = begun;
				watch.since = now;
			} else if (now >= 0 && now - watch.since >= hang_ms && s.begun.load(std::memory_order_acquire) == begun) {
				// Stopped first, so that what it holds stays as read.
				kill(watch.pid, SIGKILL);
				waitpid(watch.pid, &status, 0);
				watch.pid = 0;
				running--;
				hung++;
				report_hang(s);
			}
		}
		// Only the full sweep shows progress, once a second.
		auto at = std::chrono::steady_clock::now();
		if (o.mode != Mode::all || at - shown < std::chrono::seconds(1))
			continue;
		shown = at;
		std::uint64_t done = 0;
		for (int w = 0; w < o.workers; w++)
			done += stats[w].done.load(std::memory_order_relaxed);
		double so_far = std::chrono::duration<double>(at - started).count();
		double rate = done / so_far;
		std::fprintf(stderr, "\r%5.1f%% done, %.2f M counts/s, %s left  ", 100.0 * done / total,
		             rate / 1e6, clock_text(rate > 0 ? (total - done) / rate : 0).c_str());
	}
	seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	if (o.mode == Mode::all)
		std::fprintf(stderr, "\n");
	if (hung != 0)
		std::fprintf(stderr, "in2cm-verify: stopped %d worker(s) at a run that did not end\n", hung);
	if (failed != 0)
		std::fprintf(stderr, "in2cm-verify: %d worker(s) died\n", failed);
	return failed == 0;
}

std::string what_was_checked(const Options &o)
{
	switch (o.mode) {
	case Mode::slice:
		return "slice: |count| <= 1000000, 1024 at each end, " + std::to_string(o.spread) + " spread evenly";
	case Mode::all:
		if (o.parts == 1)
			return "every inch count from -2147483648 to 2147483647";
		return "part " + std::to_string(o.part) + "/" + std::to_string(o.parts) + ": inch counts from " +
		       std::to_string(INT32_MIN + static_cast<std::int64_t>(part_size(o) * o.part)) + " to " +
		       std::to_string(INT32_MIN + static_cast<std::int64_t>(part_size(o) * (o.part + 1) - 1));
	case Mode::streams:
		return "streams: " + std::to_string(stream_total(o)) + " streams, every one of up to " +
		       std::to_string(o.symbols) + " of " + std::to_string(letters) +
		       " symbols and of up to " + std::to_string(o.bytes) + " bytes, each run 4 ways";
	}
	return "";
}

// Merges the workers' findings and prints them: the mismatches kept, for
// counts the accuracy table, and the closing line.  Returns the mismatches.
std::uint64_t report(const Options &o, const Stats *stats, double seconds)
{
	Stats sum{};
	for (int w = 0; w < o.workers; w++) {
		const Stats &s = stats[w];
		sum.checked += s.checked;
		sum.mismatches += s.mismatches;
		for (int b = 0; b < bands; b++) {
			if (s.count[b] != 0 &&
			    replaces(s.largest[b], s.largest_at[b], sum.count[b] == 0, sum.largest[b], sum.largest_at[b])) {
				sum.largest[b] = s.largest[b];
				sum.largest_at[b] = s.largest_at[b];
			}
			sum.count[b] += s.count[b];
			sum.halfway[b] += s.halfway[b];
		}
		for (int kind = 0; kind < 2; kind++)
			for (int length = 0; length < 9; length++)
				sum.streams[kind][length] += s.streams[kind][length];
		for (int part = 0; part < 4; part++) {
			if (s.part_count[part] == 0)
				continue;
			if (sum.part_count[part] == 0 || s.part_least[part] < sum.part_least[part])
				sum.part_least[part] = s.part_least[part];
			if (sum.part_count[part] == 0 || s.part_greatest[part] > sum.part_greatest[part])
				sum.part_greatest[part] = s.part_greatest[part];
			sum.part_count[part] += s.part_count[part];
		}
		for (int k = 0; k < 8; k++)
			sum.eighths[k] += s.eighths[k];
		for (int r = 0; r < s.reports; r++)
			std::printf("mismatch: %s\n", s.report[r]);
	}

	std::printf("%s in %.0f s on %ld processes\n\n", what_was_checked(o).c_str(), seconds, o.workers);
	if (o.mode != Mode::streams) {
		std::printf("| result (cm) | counts | exactly halfway | largest difference from exact (cm) | at inches (least magnitude, positive first) |\n");
		std::printf("|---|---:|---:|---:|---:|\n");
		for (int b = 0; b < bands; b++) {
			std::string name = b == 0 ? "below 2^17"
			                          : "2^" + std::to_string(b + 16) + " to 2^" + std::to_string(b + 17);
			std::printf("| %s | %llu | %llu | %lld.%02lld | %d |\n", name.c_str(),
			            static_cast<unsigned long long>(sum.count[b]),
			            static_cast<unsigned long long>(sum.halfway[b]),
			            static_cast<long long>(sum.largest[b] / 100),
			            static_cast<long long>(sum.largest[b] % 100), sum.largest_at[b]);
		}
		std::printf("\n");
		if (o.mode == Mode::slice) {
			for (int part = 0; part < 4; part++)
				std::printf("slice %s: %llu counts from %d to %d\n", part_names[part],
				            static_cast<unsigned long long>(sum.part_count[part]), sum.part_least[part],
				            sum.part_greatest[part]);
			std::printf("slice spread by eighths of the range:");
			for (int k = 0; k < 8; k++)
				std::printf(" %llu", static_cast<unsigned long long>(sum.eighths[k]));
			std::printf("\n");
		}
	} else {
		// What was run, by kind and length, so that a test can tell a stream
		// run in another's place, which the total alone would not show.
		for (int kind = 0; kind < 2; kind++) {
			std::printf("%s streams by length:", kind == 0 ? "symbol" : "byte");
			for (int length = kind; length <= (kind == 0 ? o.symbols : o.bytes); length++)
				std::printf(" %llu", static_cast<unsigned long long>(sum.streams[kind][length]));
			std::printf("\n");
		}
	}
	std::printf("%llu checked, %llu mismatches\n", static_cast<unsigned long long>(sum.checked),
	            static_cast<unsigned long long>(sum.mismatches));
	return sum.mismatches;
}

}  // namespace

int main(int argc, char **argv)
{
	Options o;
	if (!parse(argc, argv, o)) {
		std::fputs(usage, stderr);
		return 2;
	}
	void *memory = mmap(nullptr, sizeof(Stats) * o.workers, PROT_READ | PROT_WRITE,
	                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	if (memory == MAP_FAILED) {
		std::perror("in2cm-verify: mmap");
		return 2;
	}
	auto *stats = static_cast<Stats *>(memory);  // zeroed by mmap
	double seconds = 0;
	if (!run_workers(o, stats, seconds))
		return 2;
	return report(o, stats, seconds) == 0 ? 0 : 1;
}

// in2cm-verify: runs in2cm's main on inch counts and compares every result
// line with the exact model.
//
//   in2cm-verify [--all | --part K/N] [--spread N] [--jobs N]
//
// By default it checks a slice: every count of magnitude up to 1,000,000,
// 1024 counts at each end of the range, and 16,777,216 counts spread evenly
// over the whole range (--spread N: N counts, at least 2^20 and a power of
// two, for slow emulators).  --all checks all 4,294,967,296 counts; --part
// K/N only the K-th of N equal runs of them (K from 0), so that a slow build
// can be swept in parts, one session at a time.  Exit status 0 only when
// nothing differs.

#include "check.h"
#include "harness.h"
#include "model.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const int bands = 17;          // below 2^17 cm, then [2^k, 2^(k+1)) for k = 17..32
const int kept_reports = 4;    // mismatches each worker keeps in full
const std::uint64_t block = 1 << 16;

struct Stats {
	std::atomic<std::uint64_t> checked;
	std::uint64_t mismatches;
	std::uint64_t count[bands];
	std::uint64_t halfway[bands];
	std::int64_t largest[bands];     // |printed - exact|, in hundredths
	std::int32_t largest_at[bands];
	int reports;
	char report[kept_reports][1024];
};

const std::uint64_t slice_near = 2000001;   // -1,000,000 .. 1,000,000
const std::uint64_t slice_ends = 1024;
std::uint64_t slice_spread = 1 << 24;
std::uint64_t sweep_first = 0;  // the sweep starts this far above INT32_MIN

std::int32_t slice_count(std::uint64_t i)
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
	// One count in each run of `step`, at an offset that varies.
	std::uint64_t step = (std::uint64_t(1) << 32) / slice_spread;
	return static_cast<std::int32_t>(INT32_MIN + static_cast<std::int64_t>(i * step + i * 167 % step));
}

void work(bool all, std::uint64_t total, int worker, int workers, Stats &s)
{
	unsigned char input[16];
	Outcome run;
	for (std::uint64_t start = worker * block; start < total; start += workers * block) {
		std::uint64_t end = start + block < total ? start + block : total;
		for (std::uint64_t i = start; i < end; i++) {
			std::int32_t n = all ? static_cast<std::int32_t>(INT32_MIN + static_cast<std::int64_t>(sweep_first + i))
			                     : slice_count(i);
			int len = std::snprintf(reinterpret_cast<char *>(input), sizeof input, "%d\n", n);
			run_in2cm(input, static_cast<std::size_t>(len), run);
			std::string report = check_run(input, static_cast<std::size_t>(len), run);
			if (!report.empty()) {
				if (s.reports < kept_reports)
					std::snprintf(s.report[s.reports++], sizeof s.report[0], "%s", report.c_str());
				s.mismatches++;
			}

			model::Hundredths h = model::hundredths(n);
			int band = h.log2 < 17 ? 0 : h.log2 - 16;
			std::int64_t diff = h.value - 254 * static_cast<std::int64_t>(n);
			if (diff < 0)
				diff = -diff;
			s.count[band]++;
			s.halfway[band] += h.halfway;
			if (diff > s.largest[band]) {
				s.largest[band] = diff;
				s.largest_at[band] = n;
			}
		}
		s.checked.store(s.checked.load(std::memory_order_relaxed) + (end - start), std::memory_order_relaxed);
	}
}

std::string clock_text(double seconds)
{
	long s = static_cast<long>(seconds + 0.5);
	char text[32];
	std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
	return text;
}

}  // namespace

int main(int argc, char **argv)
{
	bool all = false;
	unsigned part = 0, parts = 1;
	long workers = sysconf(_SC_NPROCESSORS_ONLN);
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--all") == 0) {
			all = true;
		} else if (std::strcmp(argv[i], "--part") == 0 && i + 1 < argc) {
			if (std::sscanf(argv[++i], "%u/%u", &part, &parts) != 2 || parts == 0 || part >= parts ||
			    (parts & (parts - 1)) != 0 || parts > 4096) {
				std::fprintf(stderr, "in2cm-verify: --part wants K/N, N a power of two up to 4096, K < N\n");
				return 2;
			}
			all = true;
		} else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) {
			workers = std::strtol(argv[++i], nullptr, 10);
		} else if (std::strcmp(argv[i], "--spread") == 0 && i + 1 < argc) {
			slice_spread = std::strtoull(argv[++i], nullptr, 10);
			if (slice_spread < (1 << 20) || slice_spread > (std::uint64_t(1) << 32) ||
			    (slice_spread & (slice_spread - 1)) != 0) {
				std::fprintf(stderr, "in2cm-verify: --spread wants a power of two from 1048576 to 4294967296\n");
				return 2;
			}
		} else {
			std::fprintf(stderr, "usage: in2cm-verify [--all | --part K/N] [--spread N] [--jobs N]\n");
			return 2;
		}
	}
	if (workers < 1)
		workers = 1;
	const std::uint64_t total = all ? (std::uint64_t(1) << 32) / parts : slice_near + 2 * slice_ends + slice_spread;
	sweep_first = total * part;

	void *memory = mmap(nullptr, sizeof(Stats) * workers, PROT_READ | PROT_WRITE,
	                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	if (memory == MAP_FAILED) {
		std::perror("in2cm-verify: mmap");
		return 2;
	}
	auto *stats = static_cast<Stats *>(memory);  // zeroed by mmap

	// Processes, not threads: each run swaps its process's standard streams.
	std::fflush(nullptr);
	auto started = std::chrono::steady_clock::now();
	for (int w = 0; w < workers; w++) {
		pid_t pid = fork();
		if (pid < 0) {
			std::perror("in2cm-verify: fork");
			return 2;
		}
		if (pid == 0) {
			work(all, total, w, static_cast<int>(workers), stats[w]);
			_exit(0);
		}
	}

	int running = static_cast<int>(workers), failed = 0;
	while (running > 0) {
		int status;
		pid_t pid = waitpid(-1, &status, WNOHANG);
		if (pid > 0) {
			running--;
			failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
			continue;
		}
		std::this_thread::sleep_for(std::chrono::seconds(1));
		if (!all)
			continue;
		std::uint64_t done = 0;
		for (int w = 0; w < workers; w++)
			done += stats[w].checked.load(std::memory_order_relaxed);
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
		double rate = done / seconds;
		std::fprintf(stderr, "\r%5.1f%% done, %.2f M counts/s, %s left  ", 100.0 * done / total,
		             rate / 1e6, clock_text(rate > 0 ? (total - done) / rate : 0).c_str());
	}
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	if (all)
		std::fprintf(stderr, "\n");
	if (failed != 0) {
		std::fprintf(stderr, "in2cm-verify: %d worker(s) died\n", failed);
		return 2;
	}

	Stats sum{};
	std::uint64_t checked = 0;
	for (int w = 0; w < workers; w++) {
		const Stats &s = stats[w];
		checked += s.checked.load();
		sum.mismatches += s.mismatches;
		for (int b = 0; b < bands; b++) {
			sum.count[b] += s.count[b];
			sum.halfway[b] += s.halfway[b];
			if (s.largest[b] > sum.largest[b]) {
				sum.largest[b] = s.largest[b];
				sum.largest_at[b] = s.largest_at[b];
			}
		}
		for (int r = 0; r < s.reports; r++)
			std::printf("mismatch: %s\n", s.report[r]);
	}

	std::string what = "every inch count from -2147483648 to 2147483647";
	if (parts > 1)
		what = "part " + std::to_string(part) + "/" + std::to_string(parts) + ": inch counts from " +
		       std::to_string(INT32_MIN + static_cast<std::int64_t>(sweep_first)) + " to " +
		       std::to_string(INT32_MIN + static_cast<std::int64_t>(sweep_first + total - 1));
	std::printf("%s in %.0f s on %ld processes\n\n",
	            all ? what.c_str()
	                : ("slice: |count| <= 1000000, 1024 at each end, " + std::to_string(slice_spread) +
	                   " spread evenly").c_str(),
	            seconds, workers);
	std::printf("| result (cm) | counts | exactly halfway | largest difference from exact (cm) | at inches |\n");
	std::printf("|---|---:|---:|---:|---:|\n");
	for (int b = 0; b < bands; b++) {
		std::string name = b == 0 ? "below 2^17"
		                          : "2^" + std::to_string(b + 16) + " to 2^" + std::to_string(b + 17);
		std::printf("| %s | %llu | %llu | %lld.%02lld | %d |\n", name.c_str(),
		            static_cast<unsigned long long>(sum.count[b]),
		            static_cast<unsigned long long>(sum.halfway[b]),
		            static_cast<long long>(sum.largest[b] / 100), static_cast<long long>(sum.largest[b] % 100),
		            sum.largest_at[b]);
	}
	std::printf("\n%llu checked, %llu mismatches\n", static_cast<unsigned long long>(checked),
	            static_cast<unsigned long long>(sum.mismatches));
	return sum.mismatches == 0 ? 0 : 1;
}

#!/bin/bash
# Times in2cm against the textbook program and a program that does nothing
# (the floor, static with glibc and with musl, as the portable program is),
# and prints Markdown tables.  See bench/README.md.
#   bench/run.sh        (builds what it needs in build/bench, and leaves every
#                        workflow's tree as it was)
# Needs hyperfine, valgrind, GNU time (/usr/bin/time), python3, gcc and
# musl-dev.
# ROUNDS and RUNS set the startup rounds and the timed runs of each program
# in a round (default 10 and 300).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$top/build/bench
rounds=${ROUNDS:-10} runs=${RUNS:-300}
mkdir -p "$work"
for tool in hyperfine valgrind /usr/bin/time gcc python3; do
	command -v "$tool" > /dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

# The programs: in2cm and the textbook program from the release build, the
# static in2cm from the portable build, and the floor.
cd "$top"
cmake --preset release -B "$work/release" > /dev/null
cmake --build "$work/release" --target in2cm in2cm-textbook > /dev/null
cmake --preset portable -B "$work/portable" -DBUILD_TESTING=OFF > /dev/null
cmake --build "$work/portable" --target in2cm > /dev/null
gcc -O2 -static -s -o "$work/floor" bench/floor.c
gcc -specs=cmake/x86_64-linux-musl.specs -O2 -static-pie -s -o "$work/floor-musl" bench/floor.c
gcc -O2 -static -s -o "$work/feed" bench/feed.c
names=(floor textbook "in2cm (release)" "in2cm (portable)" "floor (musl)")
programs=("$work/floor" "$work/release/bench/in2cm-textbook" "$work/release/in2cm" "$work/portable/in2cm" "$work/floor-musl")
textbook=${programs[1]} release=${programs[2]}

echo 10 > "$work/ten"
if [ ! -s "$work/blanks" ]; then
	head -c 268435456 /dev/zero | tr '\0' ' ' > "$work/blanks"
	echo 10 >> "$work/blanks"
	head -c 268435456 /dev/zero | tr '\0' 7 > "$work/digits"
fi

# Startup, in rounds: each round times every program in turn, in an order
# that rotates, so that a change in the machine's load falls on all of
# them alike; a program's figure is the median of its rounds' medians.
for ((r = 0; r < rounds; r++)); do
	commands=()
	for ((k = 0; k < ${#programs[@]}; k++)); do
		i=$(((k + r) % ${#programs[@]}))
		commands+=("-n" "$i" "$work/feed $work/ten ${programs[$i]}")
	done
	hyperfine -N --warmup 20 --runs "$runs" --export-json "$work/round$r.json" "${commands[@]}" > /dev/null 2>&1
done
mapfile -t medians < <(python3 - "$work" "$rounds" "${#programs[@]}" <<'PY'
import json, statistics, sys
work, rounds, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
per = [[] for _ in range(count)]
for r in range(rounds):
    for result in json.load(open("%s/round%d.json" % (work, r)))["results"]:
        per[int(result["command"])].append(result["median"])
for p in per:
    print(round(statistics.median(p) * 1e6))
PY
)

# User-space instructions from process start to exit, as callgrind counts
# them: the same on a busy machine as on an idle one.
instructions() {
	valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" < "$work/ten" 2>&1 > /dev/null |
		sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "-" }'; }
grouped() { echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta'; }
echo "Startup on the input 10: median of $rounds rounds' medians of $runs runs (hyperfine -N, through feed), and instructions (callgrind)"
echo
echo "| program | median (µs) | / floor | / textbook | instructions | / floor | / textbook |"
echo "|---|---:|---:|---:|---:|---:|---:|"
counts=()
for i in "${!programs[@]}"; do counts+=("$(instructions "${programs[$i]}")"); done
for i in "${!names[@]}"; do
	echo "| ${names[$i]} | ${medians[$i]} | $(ratio "${medians[0]}" "${medians[$i]}") | $(ratio "${medians[1]}" "${medians[$i]}") |" \
		"$(grouped "${counts[$i]}") | $(ratio "${counts[0]}" "${counts[$i]}") | $(ratio "${counts[1]}" "${counts[$i]}") |"
done

# Best of three: milliseconds and peak KiB.
measure() {
	local prog=$1 input=$2 best="" kb="" t0 t1 ms
	for _ in 1 2 3; do
		t0=$EPOCHREALTIME
		/usr/bin/time -f '%M' -o "$work/time" "$prog" < "$input" > /dev/null 2>&1 || true
		t1=$EPOCHREALTIME
		ms=$(( (${t1/./} - ${t0/./}) / 1000 ))
		if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
		kb=$(tail -n 1 "$work/time")
	done
	echo "$best $kb"
}

echo
echo "Long inputs: best of three (GNU time)"
echo
echo "| measure | textbook | in2cm | in2cm / textbook |"
echo "|---|---:|---:|---:|"
for input in ten blanks digits; do
	read -r sa ka < <(measure "$textbook" "$work/$input")
	read -r sb kb < <(measure "$release" "$work/$input")
	case $input in
	ten) name="input 10" ;;
	blanks) name="256 MiB of blanks, then 10" ;;
	digits) name="256 MiB of digits" ;;
	esac
	[ "$input" = ten ] || echo "| $name: time (ms) | $sa | $sb | $(ratio "$sa" "$sb") |"
	echo "| $name: peak memory (KiB) | $ka | $kb | $(ratio "$ka" "$kb") |"
done

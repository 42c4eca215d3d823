#!/bin/bash
# Measures in2cm against the textbook program in one run and prints a
# Markdown table.  Usage: bench/run.sh [IN2CM]   (default build/release/in2cm)
# Needs bash 5, a C++ compiler and GNU time (/usr/bin/time).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
in2cm=$(realpath "${1:-$top/build/release/in2cm}")
work=$top/build/bench
runs=${RUNS:-2000}
mkdir -p "$work"
[ -x "$in2cm" ] || { echo "bench: no program at $in2cm (run: cmake --workflow --preset release)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: GNU time (/usr/bin/time) is missing: apt-get install time" >&2; exit 1; }

# Built as the release build builds in2cm.
c++ -O3 -DNDEBUG -std=c++17 -o "$work/textbook" "$top/bench/textbook.cpp"
textbook=$work/textbook

echo 10 > "$work/ten"
if [ ! -s "$work/blanks" ]; then
	head -c 268435456 /dev/zero | tr '\0' ' ' > "$work/blanks"
	echo 10 >> "$work/blanks"
	head -c 268435456 /dev/zero | tr '\0' 7 > "$work/digits"
fi

# Median wall time of one whole process on the input 10, in microseconds.
# The two programs take turns so that both see the same machine.
declare -a ta tb
for ((i = 0; i < runs; i++)); do
	t0=$EPOCHREALTIME; "$textbook" < "$work/ten" > /dev/null || true; t1=$EPOCHREALTIME
	"$in2cm" < "$work/ten" > /dev/null || true; t2=$EPOCHREALTIME
	ta+=($(( (${t1/./} - ${t0/./}) )))
	tb+=($(( (${t2/./} - ${t1/./}) )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
start_a=$(median "${ta[@]}") start_b=$(median "${tb[@]}")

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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "-" }'; }

echo "| measure | textbook | in2cm | in2cm / textbook |"
echo "|---|---:|---:|---:|"
echo "| startup, input 10 (median of $runs runs, µs) | $start_a | $start_b | $(ratio "$start_a" "$start_b") |"
for input in ten blanks digits; do
	read -r sa ka < <(measure "$textbook" "$work/$input")
	read -r sb kb < <(measure "$in2cm" "$work/$input")
	case $input in
	ten) name="input 10" ;;
	blanks) name="256 MiB of blanks, then 10" ;;
	digits) name="256 MiB of digits" ;;
	esac
	[ "$input" = ten ] || echo "| $name: time (ms) | $sa | $sb | $(ratio "$sa" "$sb") |"
	echo "| $name: peak memory (KiB) | $ka | $kb | $(ratio "$ka" "$kb") |"
done

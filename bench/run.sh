#!/bin/bash
# Times in2cm against the textbook program and a program that does nothing,
# and prints a Markdown table.
#   bench/run.sh        (builds what it needs in build/release, build/portable and build/bench)
# Needs hyperfine, GNU time (/usr/bin/time) and a C compiler.  RUNS sets the
# number of timed runs (default 2000).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$top/build/bench
runs=${RUNS:-2000}
mkdir -p "$work"
for tool in hyperfine /usr/bin/time cc; do
	command -v "$tool" > /dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

# The programs: in2cm and the textbook program from the release build, the
# static in2cm from the portable build, and the floor.
cd "$top"
cmake --preset release > /dev/null && cmake --build --preset release --target in2cm in2cm-textbook > /dev/null
cmake --preset portable -DBUILD_TESTING=OFF > /dev/null && cmake --build --preset portable --target in2cm > /dev/null
release=$top/build/release/in2cm portable=$top/build/portable/in2cm textbook=$top/build/release/bench/in2cm-textbook

cc -O2 -static -s -o "$work/floor" bench/floor.c
cc -O2 -static -s -o "$work/feed" bench/feed.c
floor=$work/floor feed=$work/feed

echo 10 > "$work/ten"
if [ ! -s "$work/blanks" ]; then
	head -c 268435456 /dev/zero | tr '\0' ' ' > "$work/blanks"
	echo 10 >> "$work/blanks"
	head -c 268435456 /dev/zero | tr '\0' 7 > "$work/digits"
fi

names=(floor textbook "in2cm (release)" "in2cm (portable)")
programs=("$floor" "$textbook" "$release" "$portable")
commands=()
for p in "${programs[@]}"; do commands+=("$feed $work/ten $p"); done
hyperfine -N --warmup 200 --runs "$runs" --export-json "$work/startup.json" "${commands[@]}" > "$work/hyperfine.txt" 2>&1
# Median of each, in microseconds, in the order given.
mapfile -t medians < <(python3 -c '
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(round(r["median"] * 1e6))' "$work/startup.json")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "-" }'; }
echo "Startup on the input 10: median of $runs runs (hyperfine -N, through feed)"
echo
echo "| program | median (µs) | / textbook | / floor |"
echo "|---|---:|---:|---:|"
for i in "${!names[@]}"; do
	echo "| ${names[$i]} | ${medians[$i]} | $(ratio "${medians[1]}" "${medians[$i]}") | $(ratio "${medians[0]}" "${medians[$i]}") |"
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

#!/bin/bash
# That every test of the workflows' trees ran in some job of this run, as
# the jobs' logs in build/ci/logs show it: a test that no job's test
# preset selects (one given a label that no preset includes, say) would
# otherwise pass CI unseen, having run nowhere.
#   .ci/every-test-ran.sh TREE...
# TREE is a build tree that a job configured; each test that it registers
# must have run, in one job's tree or another's, and in a tree built with
# a toolchain file, in that tree.  Names each that did not.
set -euo pipefail
cd "$(dirname "$0")/.."
registered=$(mktemp) ran=$(mktemp)
trap 'rm -f "$registered" "$ran"' EXIT
for tree; do
	[ -f "$tree/CTestTestfile.cmake" ] || { echo "ci: no job configured $tree"; exit 1; }
	ctest --test-dir "$tree" -N | sed -En "s|^ *Test +#[0-9]+: ([^ ]+)\$|\\1 $tree|p"
done | sort -k 1,1 > "$registered"
sed -En 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*/\1/p' build/ci/logs/*.log | sort -u > "$ran"
[ -s "$registered" ] || { echo "ci: the trees [$*] register no tests"; exit 1; }
never=$(join -v 1 "$registered" "$ran" | sort)
if [ -n "$never" ]; then
	printf '%s\n' "$never" | sed 's/^\([^ ]*\) \(.*\)/ci: \1, a test of \2, ran in no job: no test preset of a workflow that CI runs selects it/'
	exit 1
fi
# A tree built with a toolchain file (another CPU, C library or system)
# holds a program of its own: each of its tests must have run in that
# tree, not only one of the same name elsewhere.  CTest notes in the
# tree each test that ran there (CTestCostData.txt, the part before
# "---"); CI's trees start empty.
status=0 own=0
for tree; do
	grep -q '^CMAKE_TOOLCHAIN_FILE:' "$tree/CMakeCache.txt" 2> /dev/null || continue
	own=$((own + 1))
	missing=$(join -v 1 <(awk -v t="$tree" '$2 == t { print $1 }' "$registered" | sort -u) \
		<(sed '/^---$/,$d' "$tree/Testing/Temporary/CTestCostData.txt" 2> /dev/null | cut -d ' ' -f 1 | sort -u))
	for name in $missing; do
		echo "ci: $name, a test of $tree, did not run in $tree, whose program is its own: its workflow's test preset leaves it out"
		status=1
	done
done
[ "$status" -eq 0 ] || exit 1
echo "ci: every test of the $own trees with a program of their own ran in that tree"
echo "ci: each of the $(cut -d ' ' -f 1 "$registered" | sort -u | wc -l) tests of [$*] ran in some job"

#!/bin/bash
# That every test of the workflows' trees ran in some job of this run, as
# the jobs' logs in build/ci/logs show it: a test that no job's test
# preset selects (one given a label that no preset includes, say) would
# otherwise pass CI unseen, having run nowhere.
#   .ci/every-test-ran.sh TREE...
# TREE is a build tree that a job configured; each test that it registers
# must have run, in one job's tree or another's.  Names each that did not.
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
echo "ci: each of the $(cut -d ' ' -f 1 "$registered" | sort -u | wc -l) tests of [$*] ran in some job"

#!/bin/bash
# Runs one job of CI, as CTest starts it (see CMakeLists.txt here), at the
# top of the tree:
#   .ci/job.sh NAME COMMAND...
# Its output goes to CTest and to build/ci/logs/NAME.log.  Then every file
# of the system that its builds and checks said they used (uses in
# tests/helpers.sh, in2cm_uses in CMakeLists.txt) must be of a package
# that the job's line of .ci/packages, with "all" and what they depend on,
# brings, or that every Debian system has (priority required): CI's
# machine has every line's packages at once, so a package that one line
# lacks would pass unseen, and fail on a machine with only that job's.
set -euo pipefail
cd "$(dirname "$0")/.."
job=$1
shift
mkdir -p build/ci/logs
log=build/ci/logs/$job.log
export IN2CM_USES_LOG=$PWD/build/ci/logs/$job.uses
# (For what the program writes, from the source and the case table.)
. tests/helpers.sh
rm -f "$IN2CM_USES_LOG"

# The README's two commands, as its reader runs them (readme_build,
# readme_test).
. .ci/readme-jobs.sh

# workflow NAME: cmake --workflow --preset NAME, judged by what it ran as
# well as by its status (ran_workflow).
workflow() {
	cmake --workflow --preset "$1" 2>&1 | tee "$log.workflow"
	local status=${PIPESTATUS[0]}
	[ "$status" -eq 0 ] || { rm -f "$log.workflow"; return "$status"; }
	ran_workflow "$1" "$log.workflow"
}
# ran_workflow NAME OUTPUT: that OUTPUT, a file, shows every step of the
# workflow NAME started, and each test step passing every test of one or
# more, so that a job whose run stopped early, or ran no tests, fails.
ran_workflow() {
	local steps tests started passed
	steps=$(python3 -c 'import json, sys
(w,) = [w for w in json.load(open("CMakePresets.json"))["workflowPresets"] if w["name"] == sys.argv[1]]
print(len(w["steps"]), sum(s["type"] == "test" for s in w["steps"]))' "$1") ||
		{ echo "ci: CMakePresets.json has no one workflow $1"; return 1; }
	read -r steps tests <<< "$steps"
	started=$(grep -c "^Executing workflow step [0-9]* of $steps: " "$2")
	passed=$(grep -c '^100% tests passed, 0 tests failed out of [1-9][0-9]*$' "$2")
	rm -f "$2"
	[ "$started" -eq "$steps" ] && [ "$passed" -eq "$tests" ] ||
		{ echo "ci: the workflow $1 has $steps steps, $tests of them tests: $started started, and $passed passed every test"
		return 1; }
}

# line_brings_what_was_used: every file in IN2CM_USES_LOG, the log of the
# files that the job's builds and checks used, is of a package that the
# job's line brings (see above); else names each that is not.
. packaging/brought.sh
# And where the job built the Debian package, the line, with only what
# it brings, meets the package's Build-Depends, as dpkg-buildpackage
# checks them on a machine that has only that line.
line_brings_what_was_used() {
	local lacking line profiles unmet status=0
	line=$(sed -En "s/^(all|$job): //p" .ci/packages)
	lacking=$(in2cm_unbrought "$IN2CM_USES_LOG" $line) || return 1
	if [ -n "$lacking" ]; then
		printf '%s\n' "$lacking" | sed "s/^\([^ ]*\) \(.*\)/ci: $job uses \2, of the package \1, which its line of .ci\/packages does not bring/"
		status=1
	fi
	while IFS= read -r profiles; do
		unmet=$(in2cm_unmet packaging/debian/control "$profiles" $line) || return 1
		[ -z "$unmet" ] ||
			{ echo "ci: $job builds the Debian package, and on a machine with only its line of .ci/packages, $unmet"; status=1; }
	done < <(sed -n 's/^dpkg-buildpackage profiles: //p' "$IN2CM_USES_LOG" 2> /dev/null | sort -u)
	return "$status"
}

# cpu: says how much processor time, user and system, this shell's
# children have taken.  A process that leaves its parent (a wine server,
# tmux's server) is not counted.  (times in a pipe or a command
# substitution would give that subshell's.)
cpu() {
	times > "$log.cpu"
	awk -v job="$job" 'NR == 2 { split($1, u, "m"); split($2, s, "m")
		printf "ci: %s took %d s of processor time\n", job, u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$log.cpu"
	rm -f "$log.cpu"
}
set +e
# A failure is said as well as returned: CTest fails a job whose output
# says so (job.cmake), whatever this script returns after it.
{
	"$@" && line_brings_what_was_used
	status=$?
	[ "$status" -eq 0 ] || echo "ci: $job failed, with status $status"
	cpu
	exit "$status"
} 2>&1 | tee "$log"
exit "${PIPESTATUS[0]}"

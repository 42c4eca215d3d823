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

# The README's reader: a user who may use sudo, in a tree of their own.
# As root, that is the user in2cm-reader, made here where need be, with
# leave to use sudo while the job runs, in a copy of the tree in its home
# (root's tree may be in a folder that others cannot enter); as another
# user, the caller, in the tree itself.
reader=$(id -un) tree=$PWD
# reader_tree: makes that tree, and the user, as root.
reader_tree() {
	[ "$(id -u)" -eq 0 ] || return 0
	reader=in2cm-reader
	id -u "$reader" > /dev/null 2>&1 || useradd --create-home --shell /bin/bash "$reader" || return 1
	echo "$reader ALL=(ALL) NOPASSWD: ALL" > "/etc/sudoers.d/$reader" && chmod 440 "/etc/sudoers.d/$reader" || return 1
	trap 'rm -f "/etc/sudoers.d/$reader"' EXIT
	# The tree as it is, with its .git, but for what builds made in it.
	tree=$(getent passwd "$reader" | cut -d : -f 6)/in2cm-$job
	rm -rf "$tree" && mkdir "$tree" &&
		tar --exclude=./build --exclude=./dist --exclude-from=<(build_folders .) -cf - . | tar -x -C "$tree" &&
		chown -R "$reader:" "$tree"
}
# as_reader COMMAND: COMMAND in bash, as the reader, in that tree, with a
# login's PATH, so that no stand-in for a program (a sudo, say) is found.
as_reader() {
	if [ "$(id -u)" -ne 0 ]; then
		(cd "$tree" && env DEBIAN_FRONTEND=noninteractive bash -c "$1")
		return
	fi
	local home status
	home=$(getent passwd "$reader" | cut -d : -f 6)
	runuser -u "$reader" -- env -i HOME="$home" USER="$reader" LOGNAME="$reader" SHELL=/bin/bash \
		PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
		IN2CM_STRICT="${IN2CM_STRICT:-}" CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-}" \
		IN2CM_USES_LOG="$home/$job.uses" bash -c "cd \"\$0\" && $1" "$tree"
	status=$?
	# What its checks used, for the audit below.
	[ ! -f "$home/$job.uses" ] || { cat "$home/$job.uses" >> "$IN2CM_USES_LOG"; rm -f "$home/$job.uses"; }
	return "$status"
}
# reader_leaves: what the reader, when it is not the caller, owns in the
# temporary folders, a path a line.
reader_leaves() {
	[ "$(id -u)" -ne 0 ] || find /tmp /var/tmp -user "$reader" 2> /dev/null | sort
}
# readme_build COMMAND: the README's build command, as its reader types
# it, typed at with 10: its last words are the program's.
readme_build() {
	local want command=$1 out
	want=$(answer 10)
	reader_tree || return 1
	out=$(echo 10 | as_reader "$command" 2>&1) || { echo "$out"; return 1; }
	echo "$out"
	printf '%s\n' "$out" > "$log.workflow" && ran_workflow release "$log.workflow" || return 1
	[ "${out: -${#want}}" = "$want" ] || { echo "ci: the README's build command did not end in [$want]"; return 1; }
	echo "ci: the README's build command ran the program, as $reader: $want"
	# Then the program it built, as a distribution's checker sees it, and
	# installed as the README has a user install it.
	sh tests/strict.sh sh tests/lint.sh hardening "$tree/build/release/in2cm" &&
		sh tests/strict.sh sh tests/install.sh "$tree/build/release" "$tree/build/release/work" cmake tree &&
		readme_deb
}
# readme_deb: the README's line that installs the .deb, the one that the
# package job built, run as written in a folder that holds it; then in2cm
# from PATH, its manual page and its autopkgtest; then the package is
# removed again.
readme_deb() {
	local line deb out status=0
	line=$(sed -n 's/^- Debian, Ubuntu: `\([^`]*apt install [^`]*\)`$/\1/p' README.md)
	[ -n "$line" ] || { echo "ci: the README has no line that installs the .deb with apt"; return 1; }
	deb=$(. packaging/package-functions.sh && in2cm_artefact deb "$(in2cm_version .)")
	[ -f "$deb" ] || { echo "ci: the package job built no $deb"; return 1; }
	! dpkg-query -W -f '${db:Status-Status}' in2cm 2> /dev/null | grep -qx installed ||
		{ echo "ci: in2cm is installed here already: remove it, so that this job can install the .deb and remove it"; return 1; }
	mkdir -p "$tree/debs" && cp "$deb" "$tree/debs/" && chown -R "$reader" "$tree/debs" || return 1
	out=$(as_reader "cd debs && $line && echo 10 | in2cm && echo && man -w in2cm" 2>&1) && installed_autopkgtest ||
		status=1
	! dpkg-query -W -f '${db:Status-Status}' in2cm 2> /dev/null | grep -qx installed ||
		apt-get -o DPkg::Lock::Timeout=600 remove -y -qq in2cm > /dev/null || status=1
	echo "$out"
	[ "$status" -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 2)" = "$(answer 10)
/usr/share/man/man1/in2cm.1.gz" ] ||
		{ echo "ci: the README's [$line], then in2cm, its manual page or its autopkgtest, failed"; return 1; }
	echo "ci: the README's [$line], as $reader, then in2cm from PATH and man -w in2cm: passed"
}
# installed_autopkgtest: the package's autopkgtest on the package that is
# installed, as Debian's CI runs it, from the source with its recipe as
# debian/.
installed_autopkgtest() {
	local source=$tree/autopkgtest status=0
	command -v autopkgtest >> "$IN2CM_USES_LOG"
	rm -rf "$source" && mkdir "$source" &&
		tar --exclude=./build --exclude=./debs --exclude=./autopkgtest --exclude=./.git -C "$tree" -cf - . |
		tar -x -C "$source" && cp -r packaging/debian "$source/debian" &&
		autopkgtest -B "$source" -- null > "$log.autopkgtest" 2>&1 || status=1
	if [ "$status" -eq 0 ]; then
		echo "ci: autopkgtest on the installed package: $(grep -E '^command1 +' "$log.autopkgtest" | tail -n 1)"
	else
		cat "$log.autopkgtest"
		echo "ci: autopkgtest on the installed package failed"
	fi
	rm -f "$log.autopkgtest"
	return "$status"
}
# readme_test COMMAND: the README's test command, as its reader types it;
# then the list of what it ran, as the README has a user ask for it.
readme_test() {
	local command=$1 list
	echo "ci: $command"
	reader_tree || return 1
	# Nothing may be left outside the tree: what the reader owns in the
	# temporary folders after the tests and did not before.
	local before after
	before=$(reader_leaves)
	as_reader "$command" 2>&1 | tee "$log.workflow"
	[ "${PIPESTATUS[0]}" -eq 0 ] && ran_workflow test "$log.workflow" || return 1
	after=$(reader_leaves)
	[ "$before" = "$after" ] || { echo "ci: the tests left these outside the tree:"; comm -13 <(echo "$before") <(echo "$after");
		return 1; }
	grep -qF '`ctest --preset NAME -N` lists it, once `cmake --preset NAME` has' README.md ||
		{ echo "ci: the README no longer says how to list a workflow's tests"; return 1; }
	list=$(as_reader "cmake --preset test > /dev/null && ctest --preset test -N") || { echo "$list"; return 1; }
	printf '%s\n' "$list" | grep -q ' case\.' || { echo "$list"; echo "ci: ctest --preset test -N lists no case"; return 1; }
	echo "ci: ctest --preset test -N, as $reader: $(printf '%s\n' "$list" | grep 'Total Tests')"
}

# workflow NAME: cmake --workflow --preset NAME, judged by what it ran as
# well as by its status (ran_workflow).
workflow() {
	cmake --workflow --preset "$1" 2>&1 | tee "$log.workflow"
	local status=${PIPESTATUS[0]}
	[ "$status" -eq 0 ] || return "$status"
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

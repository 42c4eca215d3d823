#!/bin/bash
# CI's own power: that what judges the jobs can say no.  In a copy of
# .ci/run, .ci/job.sh, .ci/install.sh and tests/strict.sh (and the
# helpers that job.sh reads), with a project of two jobs of its own in
# place of CI's:
# - a job whose command fails fails, and one whose command passes passes;
# - a job that uses a file of a package that its line of .ci/packages does
#   not bring fails, naming the file, and passes once the line brings it;
#   one that built the Debian package fails where the line does not meet
#   its Build-Depends;
# - under IN2CM_STRICT=1 a check that skips (exit 77) fails, where without
#   it CTest sees the skip;
# - .ci/run exits with a failure when one of its jobs failed, and 0 when
#   every job passed, and still fails without pipefail, or with job.sh
#   returning 0 whatever the job's status;
# - install.sh lists a package that is not installed;
# - every apt-get that installs, in the README's commands and CI's, waits
#   for the package lock, and setup/apt-install.sh for the lists' lock.
# Each pair is a fault and its baseline, so that a check that always says
# yes, or always no, is seen.
#   .ci/self-test.sh        exits 0 when every check holds, 1 otherwise
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/.ci" "$copy/tests"
cp "$top/.ci/run" "$top/.ci/job.sh" "$top/.ci/readme-jobs.sh" "$top/.ci/install.sh" "$copy/.ci/"
cp "$top/tests/strict.sh" "$top/tests/helpers.sh" "$copy/tests/"
mkdir "$copy/packaging" && cp "$top/packaging/package-functions.sh" "$top/packaging/brought.sh" "$copy/packaging/"
cp "$top/README.md" "$copy/"
passed=0 failed=0
# expect WANT WHAT COMMAND...: COMMAND, in the copy, must exit WANT
# ("fails" being any status but 0 and 77), and print what WANT_TEXT holds.
want_text=""
expect() {
	local want=$1 what=$2 status=0
	shift 2
	(cd "$copy" && "$@") > "$copy/out.log" 2>&1 || status=$?
	local ok=""
	case $want in
	fails) [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && ok=1 ;;
	*) [ "$status" -eq "$want" ] && ok=1 ;;
	esac
	if [ -n "$ok" ] && { [ -z "$want_text" ] || grep -qF -- "$want_text" "$copy/out.log"; }; then
		echo "ok: $what (status $status)"
		passed=$((passed + 1))
	else
		sed 's/^/    /' "$copy/out.log"
		echo "FAIL ci-self-test: $what: status $status, want $want${want_text:+, saying [$want_text]}"
		failed=$((failed + 1))
	fi
	want_text=""
}

# A file of a package that "all" does not bring, and that every machine
# that runs CI has: CMake's own.
cmake=$(command -v cmake)
printf 'all: coreutils\nusing: \n' > "$copy/.ci/packages"
expect 0 "job.sh passes a job that passes" bash .ci/job.sh demo true
expect fails "job.sh fails a job that fails" bash .ci/job.sh demo false
want_text="ci: using uses $cmake"
expect fails "job.sh fails a job that uses a package its line lacks" \
	bash .ci/job.sh using sh -c 'echo "$0" >> "$IN2CM_USES_LOG"' "$cmake"
printf 'all: coreutils\nusing: cmake\n' > "$copy/.ci/packages"
expect 0 "job.sh passes that job once its line brings the package" \
	bash .ci/job.sh using sh -c 'echo "$0" >> "$IN2CM_USES_LOG"' "$cmake"

# A job that built the Debian package, with a line of .ci/packages that
# lacks build-essential, which dpkg-checkbuilddeps adds to every source
# package's Build-Depends.  (Its baseline, a line that brings it, is the
# package job itself: build-essential is not in before CI's first jobs.)
mkdir -p "$copy/packaging/debian" && cp "$top/packaging/debian/control" "$copy/packaging/debian/"
printf 'all: coreutils\nusing: cmake debhelper\n' > "$copy/.ci/packages"
want_text="build-essential:native"
expect fails "job.sh fails a job that built the Debian package where its line lacks build-essential" \
	bash .ci/job.sh using sh -c 'echo "dpkg-buildpackage profiles: nocheck" >> "$IN2CM_USES_LOG"'

# What install.sh would install: a package that dpkg has never heard of
# is one, and it goes on past dpkg-query's failure to name it.
printf 'all: coreutils\nusing: in2cm-no-such-package\n' > "$copy/.ci/packages"
want_text="in2cm-no-such-package"
expect 0 "install.sh -n lists a package that is not installed" bash .ci/install.sh -n using

expect 0 "strict.sh passes a check that passes, under IN2CM_STRICT=1" env IN2CM_STRICT=1 sh tests/strict.sh true
expect 77 "strict.sh keeps a skip without IN2CM_STRICT" env -u IN2CM_STRICT sh tests/strict.sh sh -c 'exit 77'
want_text="IN2CM_STRICT is set"
expect fails "strict.sh fails a skip under IN2CM_STRICT=1" env IN2CM_STRICT=1 sh tests/strict.sh sh -c 'exit 77'

# Each apt-get that installs or updates, in the README's commands and in
# CI's, waits for a package lock that another apt (unattended-upgrades,
# say) holds, where it would fail at once.
# (Not .ci/run's pattern that finds the README's commands.)  Three: the
# README's GnuPG line and install.sh's; the rest go through
# setup/apt-install.sh, whose own waiting is tried below.
calls=$(cd "$top" && grep -ho 'apt-get [^&|;]*\(install\|update\)' README.md .ci/run .ci/install.sh | grep -vF '.*')
want_text=""
if [ "$(printf '%s\n' "$calls" | grep -c .)" -ge 3 ] && ! printf '%s\n' "$calls" | grep -v -- '-o DPkg::Lock::Timeout=[1-9]'; then
	echo "ok: each of the $(printf '%s\n' "$calls" | grep -c .) installs and updates waits for the package lock"
	passed=$((passed + 1))
else
	printf '%s\n' "$calls" | sed 's/^/    /'
	echo "FAIL ci-self-test: an apt-get of the README's or CI's does not wait for the package lock (DPkg::Lock::Timeout)"
	failed=$((failed + 1))
fi

# setup/apt-install.sh, with an apt-get that says another apt holds the
# lists' lock the first time it is called: it tries again and passes.
# With another error, or with the lock held past the wait, it fails at
# once with apt-get's status, and does not install.
mkdir -p "$copy/setup" "$copy/stub" && cp "$top/setup/apt-install.sh" "$copy/setup/"
cat > "$copy/stub/apt-get" << 'EOF'
#!/bin/sh
echo "$*" >> "$STUB_LOG"
case $STUB_APT in
lock-once) [ "$(grep -c update "$STUB_LOG")" -gt 1 ] && exit 0 ;;
lock) ;;
*) echo "E: The repository 'http://deb.debian.org/debian nowhere Release' does not have a Release file." >&2; exit 100 ;;
esac
echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
exit 100
EOF
printf '#!/bin/sh\nexec "$@"\n' > "$copy/stub/sudo"
chmod 755 "$copy/stub/apt-get" "$copy/stub/sudo"
apt_stub() { rm -f "$copy/stub.log"; env PATH="$copy/stub:$PATH" STUB_LOG="$copy/stub.log" STUB_APT="$1" IN2CM_APT_WAIT=2 sh setup/apt-install.sh hello; }
want_text="trying again"
expect 0 "apt-install.sh waits while another apt holds the lists' lock" apt_stub lock-once
[ "$(cut -d ' ' -f 3 "$copy/stub.log")" = "$(printf 'update\nupdate\ninstall')" ] ||
	{ echo "FAIL ci-self-test: apt-install.sh called apt-get as [$(cat "$copy/stub.log")]"; failed=$((failed + 1)); }
want_text="held by process 1"
expect 100 "apt-install.sh fails with apt-get's status once the lock is held past its wait" apt_stub lock
want_text="Release file"
expect 100 "apt-install.sh fails at once on an error that is no lock" apt_stub broken
[ "$(wc -l < "$copy/stub.log")" -eq 1 ] ||
	{ echo "FAIL ci-self-test: on an error that is no lock apt-install.sh called apt-get as [$(cat "$copy/stub.log")]"; failed=$((failed + 1)); }

# .ci/run itself, on a project of two jobs: the second fails when
# IN2CM_SELF_TEST_FAIL is set.
cat > "$copy/.ci/CMakeLists.txt" << 'EOF'
cmake_minimum_required(VERSION 3.25)
project(in2cm-ci-self-test NONE)
enable_testing()
get_filename_component(top "${CMAKE_CURRENT_SOURCE_DIR}/.." ABSOLUTE)
file(WRITE "${CMAKE_BINARY_DIR}/stage-0-jobs" "\n")
include("${CMAKE_CURRENT_LIST_DIR}/job.cmake")
ci_job(passes STAGE 0 COST 1 COMMAND true)
ci_job(second STAGE 0 COST 1 COMMAND sh -c "test -z \"\$IN2CM_SELF_TEST_FAIL\"")
EOF
cp "$top/.ci/job.cmake" "$copy/.ci/"
printf 'all: coreutils\npasses: coreutils\n' > "$copy/.ci/packages"
want_text="100% tests passed, 0 tests failed out of 2"
expect 0 ".ci/run passes when every job passes" env -u IN2CM_SELF_TEST_FAIL CI=true bash .ci/run
want_text="tests failed out of 2"
expect fails ".ci/run fails when a job fails" env IN2CM_SELF_TEST_FAIL=1 CI=true bash .ci/run
# Neither rests on one shell option, nor on what job.sh returns after the
# job: with pipefail taken out of .ci/run, and with job.sh returning 0
# whatever the job's status, a failing job still fails CI.
sed -i 's/^set -euo pipefail$/set -eu/' "$copy/.ci/run"
! grep -q '^set .*pipefail' "$copy/.ci/run" || { echo "FAIL ci-self-test: cannot take pipefail out of .ci/run"; failed=$((failed + 1)); }
want_text="tests failed out of 2"
expect fails ".ci/run without pipefail fails when a job fails" env IN2CM_SELF_TEST_FAIL=1 CI=true bash .ci/run
sed -i 's/^exit "${PIPESTATUS\[0\]}"$/exit 0/; s/^\texit "$status"$/\texit 0/' "$copy/.ci/job.sh"
! grep -q 'exit "' "$copy/.ci/job.sh" || { echo "FAIL ci-self-test: cannot keep job.sh from returning the job's status"; failed=$((failed + 1)); }
want_text="tests failed out of 2"
expect fails ".ci/run fails when a job fails and job.sh returns 0" env IN2CM_SELF_TEST_FAIL=1 CI=true bash .ci/run
echo "ci-self-test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

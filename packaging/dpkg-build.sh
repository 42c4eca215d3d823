#!/bin/bash
# Builds the source tarball as Debian builds it: the tree of the commit at
# HEAD (or, outside git, of the tarball at hand), as git archive writes it,
# unpacked, with debian/ and Debian's obj-x86_64-linux-gnu/ inside it; then
# dpkg-buildpackage -b with debhelper, as a user other than root, without
# the network, with dpkg-buildflags' flags and every test on.  Wants the
# .deb that it makes to hold the program and its documents and run, and
# lintian (on the .deb) and blhc (on the build log) to say nothing.
#   packaging/dpkg-build.sh [WORK_DIR]
# WORK_DIR, which nobody must be able to enter, is by default a new folder
# of TMPDIR's (else /tmp's), removed after a build that passed: a checkout
# under /root is closed to other users.
# Needs root (for a user without a network: unshare and setpriv, of
# util-linux), dpkg-dev, debhelper, lintian, blhc and what debian/control's
# Build-Depends name.  Exits 1 when something is wrong, 77 when it cannot
# run here.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
check="dpkg-build"
. "$top/tests/helpers.sh"
. "$top/packaging/package-functions.sh"
need dpkg-buildpackage dpkg-dev; need dh debhelper; need lintian lintian; need blhc blhc
[ "$(id -u)" = 0 ] && unshare --net true 2> /dev/null && setpriv --reuid=nobody true 2> /dev/null ||
	skip "no user without a network can be made here (root, and Debian package util-linux)"
version=$(in2cm_version "$top")
if [ -n "${1:-}" ]; then
	work=$1
	rm -rf "$work" && mkdir -p "$work" || exit 1
else
	work=$(mktemp -d "${TMPDIR:-/tmp}/in2cm-dpkg-build.XXXXXX") || exit 1
	trap 'if [ -n "${passed:-}" ]; then rm -rf "$work"; fi' EXIT
fi
echo "dpkg-build: in $work"
mkdir "$work/home" || exit 1
if git -C "$top" rev-parse --verify -q HEAD > /dev/null; then
	git -C "$top" archive --format=tar --prefix="in2cm-$version/" HEAD | tar -x -C "$work"
else
	tar -C "$top" --exclude-from=<(build_folders "$top") \
		--transform="s|^\.|in2cm-$version|" -cf - . | tar -x -C "$work"
fi || fail "cannot unpack the source"
unpacked=$work/in2cm-$version
chown -R nobody:nogroup "$work" || fail "cannot give the work folder to nobody"
dpkg-checkbuilddeps "$unpacked/debian/control" 2>&1 || fail "the build dependencies are not installed"

# build LOG [OPTION...]: the build, as nobody, in a network namespace of
# its own, where no git repository is (not this checkout's either), with
# no IN2CM_ setting from CI but strict mode, and these DEB_BUILD_OPTIONS.
build() {
	local log=$1
	shift
	(cd "$unpacked" && unshare --net setpriv --reuid=nobody --regid=nogroup --clear-groups \
		env -u IN2CM_NEEDS HOME="$work/home" GIT_CEILING_DIRECTORIES="$work" \
		DEB_BUILD_OPTIONS="parallel=$(nproc) $*" dpkg-buildpackage -b -us -uc) > "$log" 2>&1 ||
		{ tail -n 60 "$log"; fail "dpkg-buildpackage ${*:+with $* }failed (the log: $log)"; }
}
build "$work/build.log"
grep -q 'obj-x86_64-linux-gnu' "$work/build.log" || fail "the build did not run in obj-x86_64-linux-gnu"
tests=$(sed -n 's/^\(100% tests passed, 0 tests failed out of [0-9]*\)$/\1/p' "$work/build.log" | tail -n 1)
[ -n "$tests" ] || fail "dh_auto_test ran no tests (the log: $work/build.log)"
echo "ok: dpkg-buildpackage built the tarball as nobody, without the network; dh_auto_test: $tests"

deb=$work/in2cm_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb"
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')
want="./usr/bin/in2cm ./usr/share/doc/in2cm/README.md.gz ./usr/share/doc/in2cm/changelog.gz ./usr/share/doc/in2cm/copyright ./usr/share/man/man1/in2cm.1.gz "
[ "$contents" = "$want" ] || fail "the .deb holds [$contents], want [$want]"
mkdir "$work/root" && dpkg-deb -x "$deb" "$work/root" || fail "cannot unpack $deb"
got=$(echo 10 | "$work/root/usr/bin/in2cm") || fail "the packaged program failed"
[ "$got" = "$(answer 10)" ] || fail "the packaged program wrote [$got]"
summary=$(sed -n 's/^Description: //p' "$unpacked/debian/control")
[ "$summary" = "$(sed -n 's/^project(in2cm VERSION [0-9.]* DESCRIPTION "\([^"]*\)".*/\1/p' "$unpacked/CMakeLists.txt")" ] ||
	fail "debian/control's summary [$summary] is not the project's description in CMakeLists.txt"
echo "ok: the .deb holds $contents and its program answers"

# Without the tests (nocheck), only the program is compiled, and the .deb
# is the same, byte for byte.
mv "$deb" "$work/checked.deb" && build "$work/nocheck.log" nocheck
compiled=$(sed -n 's/^.* -c \([^ ]*\)$/\1/p' "$work/nocheck.log" | sed "s|^$unpacked/||" | sort -u | tr '\n' ' ')
[ "$compiled" = "src/in2cm.cpp " ] || fail "with nocheck, the build compiles [$compiled], want the program alone"
cmp -s "$work/checked.deb" "$deb" || fail "with nocheck, the .deb differs from the one built with the tests"
echo "ok: with nocheck, only src/in2cm.cpp is compiled, and the .deb has the same bytes"

out=$(sh "$top/tests/lint.sh" lintian "$deb" 2>&1) || { printf '%s\n' "$out"; fail "lintian does not pass the .deb"; }
out=$(blhc --debian --all "$work/build.log" 2>&1) || { printf '%s\n' "$out"; fail "blhc finds the build log wanting"; }
[ -z "$out" ] || { printf '%s\n' "$out"; fail "blhc says something of the build log"; }
echo "ok: lintian and blhc say nothing"
passed=yes

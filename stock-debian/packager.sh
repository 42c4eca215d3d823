#!/bin/bash
# Builds the source tarball as a distribution's packager would, on a stock
# Debian release: git archive of HEAD, as a release holds it, in a new
# minbase root with build-essential and the recipe's Build-Depends only
# (as sbuild builds), unpacked by a normal user with no git repository,
# who lays out packaging/debian as debian/ beside an orig tarball and runs
# dpkg-buildpackage without a network: at the recipe's revision, again as
# a binNMU, and with noopt, parallel=1, nocheck and the nocheck profile;
# then rpmbuild -ta with packaging/in2cm.spec, and dpkg-buildpackage with
# CXX=clang++.
# Each build must run every test and skip none.  Then, with the network
# back: lintian --pedantic -I -E on the
# .changes (tests/lint.sh, which says what it leaves out), blhc on the
# build's log, and autopkgtest on the built .deb; then the autopkgtest's
# command in a testbed that holds only its Depends.  Says how long each took.
# Too long for CI, and it needs the Debian archive.
#   stock-debian/packager.sh [SUITE [WORK_DIR]]
# SUITE is one of packaging/debian-releases's (the first by default); WORK_DIR
# is /var/tmp/in2cm-packager-SUITE unless given.  Needs root and Debian's
# mmdebstrap.  Exits 0 when all pass.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prog=packager suite=${1:-}
. "$top/stock-debian/root.sh"
work=${2:-/var/tmp/in2cm-packager-$suite}
. "$top/packaging/package-functions.sh"
version=$(in2cm_version "$top")
source=in2cm-$version

mkdir -p "$work"
start=$SECONDS
root packager build-essential
dir=$work/packager
git -C "$top" archive --format=tar --prefix="$source/" HEAD | gzip -9n > "$dir/tmp/$source.tar.gz"
# The packager's user, and the recipe's Build-Depends, as apt reads them.
within "$dir" root "useradd --create-home --shell /bin/bash packager && cd /home/packager &&
	runuser -u packager -- sh -c 'tar xzf /tmp/$source.tar.gz && cp -r $source/packaging/debian $source/debian &&
		ln -s /tmp/$source.tar.gz in2cm_$version.orig.tar.gz' &&
	apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./$source > /dev/null"
echo "packager: a minbase $suite root with build-essential and the Build-Depends made in $((SECONDS - start)) s"

status=0
# built LOG WHAT COMMAND [untested]: COMMAND in the source, offline, as
# the packager, its output in the packager's LOG; it must show every test
# run and passed, none skipped, or with untested (nocheck), no test run.
built() {
	local t=$SECONDS log=$dir/home/packager/$1 what=$2 ran
	if [ "${4:-}" = untested ]; then
		ran() { ! grep -q 'tests passed\|Test #' "$log"; }
	else
		ran() { grep -qx '100% tests passed, 0 tests failed out of [0-9]*' "$log" && ! grep -q '\*\*\*Skipped\|Not Run' "$log"; }
	fi
	if offline "$dir" packager "cd $source && $3" > "$log" 2>&1 && ran; then
		echo "packager: $what, offline: passed in $((SECONDS - t)) s: $(grep -x '100% tests passed.*' "$log" | tail -n 1)"
	else
		tail -n 40 "$log"
		grep '\*\*\*Skipped\|Not Run' "$log" || true
		echo "packager: $what, offline: FAILED"
		status=1
	fi
}
built in2cm.build "dpkg-buildpackage at $(sed -n '1s/^in2cm (\([^)]*\)).*/\1/p' "$top/packaging/debian/changelog")" \
	"dpkg-buildpackage -us -uc"
# A binNMU's changelog entry, as the buildd writes it (dch, devscripts',
# is no Build-Depends).
binnmu="in2cm (\$(dpkg-parsechangelog -S Version)+b1) unstable; urgency=medium, binary-only=yes\n\n  * Rebuild.\n\n -- packager <packager@in2cm.invalid>  \$(date -R)\n\n"
built in2cm-binnmu.build "a binNMU, dpkg-buildpackage -B" \
	"printf \"$binnmu\" | cat - debian/changelog > changelog.new && mv changelog.new debian/changelog && dpkg-buildpackage -B -us -uc"
# What else a packager sets: no optimisation, one job, no tests by the
# option and by the profile.
built in2cm-noopt.build "DEB_BUILD_OPTIONS=noopt" "DEB_BUILD_OPTIONS=noopt dpkg-buildpackage -b -us -uc"
built in2cm-parallel1.build "DEB_BUILD_OPTIONS=parallel=1" "DEB_BUILD_OPTIONS=parallel=1 dpkg-buildpackage -b -us -uc"
built in2cm-nocheck.build "DEB_BUILD_OPTIONS=nocheck" "DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -us -uc" untested
built in2cm-profile.build "the nocheck profile" "DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -Pnocheck -b -us -uc" untested

# The checkers, which a distribution's tools run on what it built, and
# rpm with what the README's package line brings of it (elfutils, for
# rpm 4.20's debuginfo package).
within "$dir" root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian blhc autopkgtest rpm elfutils \
	> /dev/null"
# rpmbuild -ta on the tarball as it is, as Fedora's packagers take it (on
# Debian, whose rpm knows none of the tools, --nodeps).
built rpmbuild.log "rpmbuild -ta" "rpmbuild -ta --nodeps /tmp/$source.tar.gz"
# And with another compiler, clang, which the root gets only now.
within "$dir" root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang > /dev/null"
built in2cm-clang.build "CXX=clang++" "CXX=clang++ dpkg-buildpackage -b -us -uc"
changes=$(cd "$dir/home/packager" && ls in2cm_*_amd64.changes | grep -v '+b' | head -n 1)
deb=$(cd "$dir/home/packager" && ls in2cm_*_amd64.deb | grep -v '+b' | head -n 1)
for check in "lintian ../$changes" "blhc ../in2cm.build"; do
	if offline "$dir" packager "cd $source && sh tests/lint.sh $check" > "$work/lint.log" 2>&1; then
		echo "packager: ${check%% *}: passed"
	else
		cat "$work/lint.log"
		echo "packager: ${check%% *}: FAILED"
		status=1
	fi
done
t=$SECONDS
if chroot "$dir" sh -c "cd /home/packager && autopkgtest ./$deb ./$source -- null" > "$work/autopkgtest.log" 2>&1; then
	echo "packager: autopkgtest on $deb: passed in $((SECONDS - t)) s: $(grep -E '^command1 ' "$work/autopkgtest.log" | tail -n 1)"
else
	tail -n 30 "$work/autopkgtest.log"
	echo "packager: autopkgtest on $deb: FAILED"
	status=1
fi
# And as Debian's CI runs it, in a testbed that holds only the test's
# Depends (and minbase): a tool that the test runs but does not depend on
# fails there, where the packager's root, which has every Build-Depends,
# has it.
t=$SECONDS
root testbed
depends=$(sed -n 's/^Depends: //p' "$top/packaging/debian/tests/control" | tr ',' '\n' | sed 's/ //g; /^in2cm$/d' | tr '\n' ' ')
command=$(sed -n 's/^Test-Command: //p' "$top/packaging/debian/tests/control")
cp "$dir/home/packager/$deb" "$work/testbed/tmp/" && cp -r "$dir/home/packager/$source" "$work/testbed/tmp/"
if within "$work/testbed" root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
		/tmp/$deb $depends > /dev/null && cd /tmp/$source && mkdir -p /tmp/autopkgtest && export AUTOPKGTEST_TMP=/tmp/autopkgtest && $command" \
		> "$work/testbed.log" 2>&1; then
	echo "packager: the autopkgtest's command in a testbed of its Depends ($depends) alone: passed in $((SECONDS - t)) s"
else
	tail -n 20 "$work/testbed.log"
	echo "packager: the autopkgtest's command in a testbed of its Depends ($depends) alone: FAILED"
	status=1
fi
echo "packager: all took $((SECONDS - start)) s; the logs are in $work"
exit "$status"

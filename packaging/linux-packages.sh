#!/bin/bash
# The .deb and the .rpm, built from the source as the distributions build
# theirs: a copy of the tree (as a source tarball holds it) in a work
# folder, with packaging/debian as its debian/, then dpkg-buildpackage
# there, the source package too (debhelper's cmake build system,
# dpkg-buildflags' flags, the tests run by dh_auto_test, in
# obj-x86_64-linux-gnu inside the tree) and rpmbuild -bb with
# packaging/in2cm.spec on a tarball of it (its %check runs the tests).
# Writes both packages, and the Debian source package, into OUT_DIR, with
# each build's log, dpkg-buildpackage.log and rpmbuild.log.
#   packaging/linux-packages.sh OUT_DIR [nocheck] [isolated]
# nocheck: without the tests, which are then not compiled either.
# isolated: as root, the builds run as the user nobody, without the network
# and where no git repository is, in a new folder of TMPDIR's (else /tmp's),
# whose parents nobody must be able to enter, removed after a build that
# passed (where that user cannot be made, as root, or under IN2CM_STRICT=1
# not at all).  Else they run as the caller, in a folder of TMPDIR's too.
# Both packages are stamped with the time that cmake/epoch.cmake gives (not
# with the date of debian/changelog's newest entry, as dpkg-buildpackage
# would, nor with the clock, as rpmbuild would).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
check="linux-packages"
. "$top/tests/helpers.sh"
. "$top/packaging/package-functions.sh"
. "$top/packaging/brought.sh"
out=${1:?usage: linux-packages.sh OUT_DIR [nocheck] [isolated]}
shift
nocheck="" isolated=""
for option; do
	case $option in
	nocheck) nocheck=nocheck ;;
	isolated) isolated=yes ;;
	*) fail "no such option: $option" ;;
	esac
done
require dpkg-buildpackage:dpkg-dev dh:debhelper rpmbuild:rpm rpmspec:rpm
mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 1
version=$(in2cm_version "$top")
# The time that the rest of the build takes (cmake/epoch.cmake): the
# copy's packaging/commit-time is not git archive's.
# (Its last line; one before says where a tree outside git took it.)
epoch=$(cmake -DIN2CM_SOURCE="$top" -P "$top/cmake/epoch.cmake" 2>&1) || fail "$epoch"
printf '%s\n' "$epoch" | sed '$d'
SOURCE_DATE_EPOCH=$(printf '%s\n' "$epoch" | tail -n 1)
export SOURCE_DATE_EPOCH
as=()
if [ -n "$isolated" ] && [ "$(id -u)" = 0 ]; then
	if unshare --net true 2> /dev/null && setpriv --reuid=nobody true 2> /dev/null; then
		as=(unshare --net setpriv --reuid=nobody --regid=nogroup --clear-groups)
	elif [ "${IN2CM_STRICT:-}" = 1 ]; then
		fail "no user without a network can be made here (a container without CAP_SYS_ADMIN?)"
	else
		echo "linux-packages: no user without a network can be made here: the builds run as root"
	fi
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/in2cm-packages.XXXXXX") || exit 1
trap 'if [ -n "${passed:-}" ]; then rm -rf "$work"; fi' EXIT
mkdir "$work/home" "$work/deb" "$work/rpm" || exit 1
# The files of the tree as they are, changed or not: in git, those that
# git tracks or would add; else all but the build folders.  Each is dated
# at SOURCE_DATE_EPOCH, as git archive dates them, since the packages
# keep a time older than it.
if git -C "$top" rev-parse --verify -q HEAD > /dev/null 2>&1; then
	(cd "$top" && git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
		[ ! -e "$file" ] || printf '%s\0' "$file"
	done | tar --null -T - --transform="s|^|in2cm-$version/|" --mtime="@$SOURCE_DATE_EPOCH" -cf -) | tar -x -C "$work/deb"
else
	tar -C "$top" --exclude-from=<(build_folders "$top") \
		--transform="s|^\.|in2cm-$version|" --mtime="@$SOURCE_DATE_EPOCH" -cf - . | tar -x -C "$work/deb"
fi || fail "cannot copy the source"
unpacked=$work/deb/in2cm-$version
# rpmbuild unpacks the tarball itself.
tar -C "$work/deb" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner -cf - "in2cm-$version" |
	gzip -9n > "$work/rpm/in2cm-$version.tar.gz" || fail "cannot pack the source for rpmbuild"
# Debian's tools want the recipe in debian/, beside the source that the
# orig tarball holds (the same as rpmbuild's); the source tree keeps it in
# packaging/debian, where it cannot meet the debian/ of a distribution's
# own recipe.
cp "$work/rpm/in2cm-$version.tar.gz" "$work/deb/in2cm_$version.orig.tar.gz" &&
	cp -r "$unpacked/packaging/debian" "$unpacked/debian" || fail "cannot lay out the Debian recipe"
deb_version=$(dpkg-parsechangelog -l "$unpacked/debian/changelog" -S Version) || fail "cannot read the Debian changelog"
# What the Debian build's tests and CMake say they used, which its
# Build-Depends must bring.
touch "$work/deb.uses" "$work/rpm.uses" || exit 1
if [ ${#as[@]} -gt 0 ]; then
	chown -R nobody:nogroup "$work" || fail "cannot give the work folder to nobody"
	setpriv --reuid=nobody --regid=nogroup --clear-groups test -w "$work" ||
		fail "nobody cannot enter $work: give TMPDIR a folder that every user can enter"
fi

# run LOG COMMAND...: in the unpacked tree, as the build's user, with none
# of CI's IN2CM_ settings but strict mode, and no git repository above.
run() {
	local log=$1
	shift
	(cd "$unpacked" && "${as[@]}" env -u IN2CM_USES_LOG HOME="$work/home" GIT_CEILING_DIRECTORIES="$work" "$@") \
		> "$log" 2>&1 || { tail -n 60 "$log"; fail "$(basename "$log" .log) failed (the log: $log)"; }
}
# compiled LOG: each file that the build compiled, relative to the tree.
compiled() { sed -n 's/^.* -c \([^ ]*\)$/\1/p' "$1" | sed "s|^.*/in2cm-$version/||" | sort -u | tr '\n' ' '; }
# tested LOG: CTest's summary of a build whose tests all passed.
# (CTest says 100% passed of a run whose tests skipped: a skip is a test
# that a missing BuildRequires, or Build-Depends, kept from running.)
tested() {
	! grep -q '\*\*\*Skipped\|The following tests did not run' "$1" || return 0
	sed -n 's/^\(100% tests passed, 0 tests failed out of [0-9]*\)$/\1/p' "$1" | tail -n 1
}

# The source package too, which lintian checks with the .deb.
run "$out/dpkg-buildpackage.log" env IN2CM_USES_LOG="$work/deb.uses" ${nocheck:+DEB_BUILD_PROFILES=nocheck} \
	DEB_BUILD_OPTIONS="parallel=$(nproc) $nocheck" dpkg-buildpackage -us -uc
grep -q 'obj-x86_64-linux-gnu' "$out/dpkg-buildpackage.log" || fail "dpkg-buildpackage did not build in obj-x86_64-linux-gnu"
# The .changes and every file that it names (the debug symbols' package
# among them), for lintian.
changes=in2cm_${deb_version}_amd64.changes
for file in "$changes" $(sed -n '/^Files:$/,/^[^ ]/s/^ [0-9a-f]\{32\} .* \([^ ]*\)$/\1/p' "$work/deb/$changes"); do
	cp "$work/deb/$file" "$out/" || fail "dpkg-buildpackage made no $file"
done
[ -f "$out/in2cm_${deb_version}_amd64.deb" ] || fail "dpkg-buildpackage made no in2cm_${deb_version}_amd64.deb"
# For CI's audit of its job's line of .ci/packages (.ci/job.sh), which must
# bring these Build-Depends: the build profiles of this build.
# And what the builds inside used, which are the caller's uses too.
[ -z "${IN2CM_USES_LOG:-}" ] || { echo "dpkg-buildpackage profiles: $nocheck"; cat "$work/deb.uses"; } >> "$IN2CM_USES_LOG"
# Build-Depends, tried against what the build used: each name, without its
# version and profiles, and build-essential, which every Debian build has.
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/{/^Build-Depends:/s/^[^:]*://;/^[A-Z]/d;p;}' "$unpacked/debian/control" |
	tr ',' '\n' | sed 's/[(<[].*//; s/ //g' | grep .)
[ -n "$build_depends" ] || fail "debian/control has no Build-Depends"
unbrought=$(in2cm_unbrought "$work/deb.uses" $build_depends build-essential) || fail "cannot tell what the build used"
[ -z "$unbrought" ] || fail "dpkg-buildpackage used what its Build-Depends do not bring:" \
	"$(printf '%s\n' "$unbrought" | sed 's/^\([^ ]*\) \(.*\)/\2 (\1)/' | tr '\n' ' ')"

# On Debian, rpm's database knows none of the build's tools: --nodeps.
# Our release's own settings, which the recipe leaves to the distribution.
defines=(--define "_topdir $work/rpm/top" --define "_sourcedir $work/rpm" --define "_smp_mflags -j$(nproc)")
while IFS= read -r define; do defines+=(--define "$define"); done < <(in2cm_rpm_defines "$top")
run "$out/rpmbuild.log" env IN2CM_USES_LOG="$work/rpm.uses" \
	rpmbuild -bb --nodeps ${nocheck:+--without check} "${defines[@]}" "$unpacked/packaging/in2cm.spec"
# BuildRequires, tried the same way, through the names that Fedora gives
# the Debian packages whose files the build used: Debian's rpm cannot
# check them (--nodeps), and Fedora's build would stop on a missing one.
build_requires=$(rpmspec -q --buildrequires ${nocheck:+--without check} "$unpacked/packaging/in2cm.spec" | sed 's/[ <>=].*//') ||
	fail "rpmspec cannot read in2cm.spec's BuildRequires"
[ -z "${IN2CM_USES_LOG:-}" ] || cat "$work/rpm.uses" >> "$IN2CM_USES_LOG"
unrequired=$(in2cm_unrequired "$work/rpm.uses" "$top/packaging/fedora-names" $build_requires) ||
	fail "cannot tell what the rpm build used"
[ -z "$unrequired" ] || fail "rpmbuild used what its BuildRequires do not bring:" \
	"$(printf '%s\n' "$unrequired" | sed 's/^\([^ ]*\) \([^ ]*\) \(.*\)/\2 (\1, on Fedora \3)/' | tr '\n' ' ')" \
	"(packaging/fedora-names gives the Fedora names, \"?\" where it has none)"
# rpmbuild goes on after a warning, a bogus date in the changelog say, and
# the package then says something other than what was meant.  A
# deprecation changes nothing in the package.
warnings=$(grep -E '^(warning: |RPM build warnings)' "$out/rpmbuild.log" | grep -v 'is deprecated' | grep -vx 'RPM build warnings:')
[ -z "$warnings" ] || fail "rpmbuild warned: $warnings"
cp "$work/rpm/top/RPMS/x86_64/in2cm-$version-1.x86_64.rpm" "$out/" || fail "rpmbuild made no in2cm-$version-1.x86_64.rpm"

for log in dpkg-buildpackage rpmbuild; do
	if [ -n "$nocheck" ]; then
		files=$(compiled "$out/$log.log")
		[ "$files" = "src/in2cm.cpp " ] || fail "with nocheck, $log compiled [$files], want the program alone"
	else
		summary=$(tested "$out/$log.log")
		[ -n "$summary" ] || fail "$log ran no tests, or not all passed, or some skipped (the log: $out/$log.log)"
		echo "$log: $summary"
	fi
done
echo "linux-packages: $out/in2cm_${deb_version}_amd64.deb and $out/in2cm-$version-1.x86_64.rpm${nocheck:+, without the tests}${as:+, built as nobody without the network}"
passed=yes

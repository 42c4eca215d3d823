#!/bin/sh
# Checks a package that the package step wrote: unpacks it and runs the
# program inside on one case.  Usage: package.sh deb|zip BUILD_DIR WORK_DIR CMAKE
# A Windows program runs under $IN2CM_EMULATOR (wine, say).
# Exits 77 (skipped) when no package has been built in BUILD_DIR yet.
set -u
kind=$1 build=$2 work=$3/package.$1 cmake=$4
fail() { printf 'FAIL package %s: %s\n' "$kind" "$*"; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1

set -- "$build"/in2cm[-_]*."$kind"
[ -f "$1" ] || { echo "SKIP: no .$kind in $build: run the package step first"; exit 77; }
[ $# -eq 1 ] || fail "want one in2cm package in $build, found: $*"
package=$1
echo "package: $package"

case $kind in
deb)
	dpkg-deb -x "$package" "$work/root" || fail "dpkg-deb -x failed"
	for field in Package Version Maintainer Description Depends; do
		value=$(dpkg-deb -f "$package" "$field")
		[ -n "$value" ] || fail "the control file has no $field"
		echo "$field: $value"
	done
	dpkg-deb -f "$package" Depends | grep -q 'libc6' || fail "Depends does not name libc6"
	[ -f "$work/root/usr/share/doc/in2cm/README.md" ] || fail "no usr/share/doc/in2cm/README.md"
	program=$work/root/usr/bin/in2cm
	[ -x "$program" ] || fail "no program at usr/bin/in2cm" ;;
zip)
	listing=$(cd "$work" && "$cmake" -E tar tf "$package") || fail "cannot list $package"
	echo "$listing"
	echo "$listing" | grep -q '/in2cm\.exe$' || fail "no in2cm.exe in the zip"
	echo "$listing" | grep -q '/README\.md$' || fail "no README.md in the zip"
	(cd "$work" && "$cmake" -E tar xf "$package") || fail "cannot unpack $package"
	program=$(find "$work" -name in2cm.exe) ;;
*)
	fail "no such kind" ;;
esac

[ -f "$program" ] || fail "no program at $program"
got=$(echo 10 | ${IN2CM_EMULATOR:-} "$program") || fail "the packaged program failed"
want='Input inches: 10 inches =25.40 centimetre'
[ "$got" = "$want" ] || fail "the packaged program wrote [$got], want [$want]"
echo "ok: $got"

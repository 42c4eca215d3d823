#!/bin/sh
# What the packages' recipes ask of CMake is at least what CMakeLists.txt
# requires: a Build-Depends or a BuildRequires below it lets a build root
# in whose CMake the configure step then stops.
#   declared-versions.sh SOURCE
set -u
source=$1 check=declared_versions
. "$(dirname "$0")/helpers.sh"
least=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' "$source/CMakeLists.txt")
[ -n "$least" ] || fail "CMakeLists.txt has no cmake_minimum_required(VERSION ...)"
deb=$(sed -n 's/^.*[ ,]cmake (>= \([0-9.]*\)).*$/\1/p' "$source/packaging/debian/control")
rpm=$(sed -n 's/^BuildRequires: *cmake >= \([0-9.]*\)$/\1/p' "$source/packaging/in2cm.spec")
for pair in "packaging/debian/control's Build-Depends:$deb" "packaging/in2cm.spec's BuildRequires:$rpm"; do
	said=${pair##*:}
	[ -n "$said" ] || fail "${pair%:*} asks no version of cmake"
	[ "$(printf '%s\n%s\n' "$least" "$said" | sort -V | head -n 1)" = "$least" ] ||
		fail "${pair%:*} asks cmake $said, below the $least that CMakeLists.txt requires"
done
echo "ok: the Build-Depends ask cmake $deb and the BuildRequires $rpm, CMakeLists.txt $least"

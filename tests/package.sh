#!/bin/sh
# Checks a package that the package step wrote: unpacks it, finds what a
# user of that system expects in it, compares the program inside with the
# file that the tests ran (PROGRAM, or - where the package's own build ran
# them), and runs it.
#   package.sh deb|rpm|tgz|zip BUILD_DIR WORK_DIR CMAKE PROGRAM VERSION
# A Windows program runs under $IN2CM_EMULATOR (wine, say).  Exits 77
# (cannot run here) when no package has been built in BUILD_DIR yet, or when
# a tool is missing.
set -u
kind=$1 build=$2 work=$3/package.$1 cmake=$4 built=$5 version=$6 check="package $1"
. "$(dirname "$0")/helpers.sh"
. "$(dirname "$0")/../packaging/package-functions.sh"
rm -rf "$work" && mkdir -p "$work/root" || exit 1

# This version's: a tree may still hold an older one.
artefact=$(in2cm_artefact "$kind" "$version") || fail "no such kind"
package=$build/$(basename "$artefact")
[ -f "$package" ] || skip "no $package: run the package step first"
echo "package: $package"

# needed_versions PROGRAM: FILE:VERSION for each version that the program
# needs of a shared library, from its version needs (readelf -V), which
# hold more than the symbols' versions: GLIBC_ABI_DT_RELR, say.
needed_versions() {
	readelf -V "$1" | awk '/^ *[0-9a-fx]+: Version: [0-9]+ +File: / { file = $5 }
		/^ *0x[0-9a-f]+: +Name: / && file != "" { print file ":" $3 }'
}
# glibc_floor PROGRAM: the oldest glibc release that has every version the
# program needs of it; or why there is none, and status 1.
glibc_floor() {
	local floor=0 entry name release
	for entry in $(needed_versions "$1"); do
		name=${entry#*:}
		case $name in
		GLIBC_[0-9]*) release=${name#GLIBC_} ;;
		# Packed relative relocations came with glibc 2.36.
		GLIBC_ABI_DT_RELR) release=2.36 ;;
		*) echo "the program needs $name of ${entry%%:*}, which no glibc release is known to have"; return 1 ;;
		esac
		dpkg --compare-versions "$release" le "$floor" || floor=$release
	done
	[ "$floor" != 0 ] || { echo "readelf -V finds no version that the program needs of glibc"; return 1; }
	echo "$floor"
}

# notices FILE: the package's notices name every file outside the build
# tree that the linker took code from, as its map of the program says, each
# with its Debian package's copyright file, and carry the licences' texts
# (notices.py).
notices() {
	map=$build/in2cm.map
	[ -f "$map" ] || fail "no linker map $map"
	taken=$(awk '/^Archive member included/ { members = 1; next }
		members && /^[^ \t\/]/ { members = 0 }
		members && /^\// { sub(/\(.*/, ""); print }
		/^LOAD \/.*\.o(bj)?$/ { print $2 }' "$map" | xargs -r realpath | sort -u)
	[ -n "$taken" ] || fail "the map $map names nothing taken from outside the build"
	text=$(tr -d '\r' < "$1")
	for file in $taken; do
		printf '%s\n' "$text" | grep -qE "^(   Files: |          )$file\$" || fail "$(basename "$1") names no component for $file"
		owner=$(dpkg -S "$file" | sed -n "s|^\([^:]*\)\(:[a-z0-9]*\)\?: $file\$|\1|p")
		printf '%s\n' "$text" | grep -q "^======== $owner: /usr/share/doc/$owner/copyright " ||
			fail "$(basename "$1") holds no copyright file of $owner, whose $file the program holds"
	done
	echo "notices: every one of the $(echo $taken | wc -w) files the linker took is named, with its package's copyright"
	python3 "$(dirname "$0")/notices.py" "$1" || fail "$(basename "$1") lacks what a licence asks"
}

# summary TEXT: a package's one-line description, which debian/control and
# packaging/in2cm.spec write out, must be the project's.
# summary TEXT [american]: the package's summary is the project's
# description; in American spelling where the package's rules want it
# (Fedora's do, in an rpm's own fields).
summary() {
	description=$(in2cm_description "$tree")
	[ "${2:-}" != american ] || description=$(printf '%s\n' "$description" | sed 's/centimetre/centimeter/g')
	[ "$1" = "$description" ] || fail "the package's summary is [$1], the project's description [$description]"
}

# has PATH...: each file must be in the unpacked tree.
has() { for f; do [ -f "$work/root/$f" ] || fail "no $f in the package"; done; }

# Each kind's own checks, in a file of its own.
case $kind in
deb | rpm | tgz | zip) . "$(dirname "$0")/package-$kind.sh" ;;
*) fail "no such kind" ;;
esac

[ -f "$program" ] || fail "no program at $program"
# The .deb's and the .rpm's programs are built by their own tools, whose
# tests ran on them; the case table then runs on the packaged program.
[ "$built" = - ] || cmp "$built" "$program" || fail "the packaged program is not the file the tests ran ($built)"
got=$(echo 10 | ${IN2CM_EMULATOR:-} "$program") || fail "the packaged program failed"
want=$(answer 10)
[ "$got" = "$want" ] || fail "the packaged program wrote [$got], want [$want] (tests/words.txt's prompt, tests/cases.txt's line)"
echo "ok: $got"

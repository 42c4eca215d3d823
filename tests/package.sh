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
summary() {
	description=$(in2cm_description "$tree")
	[ "$1" = "$description" ] || fail "the package's summary is [$1], the project's description [$description]"
}

# has PATH...: each file must be in the unpacked tree.
has() { for f; do [ -f "$work/root/$f" ] || fail "no $f in the package"; done; }

case $kind in
deb)
	need dpkg-deb dpkg
	dpkg-deb -x "$package" "$work/root" || fail "dpkg-deb -x failed"
	for field in Package Version Maintainer Description Depends; do
		value=$(dpkg-deb -f "$package" "$field")
		[ -n "$value" ] || fail "the control file has no $field"
		echo "$field: $value"
	done
	dpkg-deb -f "$package" Depends | grep -q 'libc6' || fail "Depends does not name libc6"
	summary "$(dpkg-deb -f "$package" Description | head -n 1)"
	has usr/share/doc/in2cm/README.md.gz usr/share/doc/in2cm/copyright usr/share/doc/in2cm/changelog.gz \
		usr/share/doc/in2cm/changelog.Debian.gz usr/share/man/man1/in2cm.1.gz
	# Every stanza of the DEP-5 file, each Files stanza and the licence's
	# own, says MIT, and the licence text is there.
	copyright=$work/root/usr/share/doc/in2cm/copyright
	licences=$(grep '^License:' "$copyright" | sort | uniq -c | sed 's/^ *//')
	case $licences in
	[2-9]" License: MIT") ;;
	*) fail "copyright's License fields are [$licences], want MIT in every stanza" ;;
	esac
	grep -q '^ Permission is hereby granted, free of charge' "$copyright" || fail "copyright holds no MIT licence text"
	program=$work/root/usr/bin/in2cm
	# The package must not install where the C library is older than the
	# newest version that the program needs of it: it would not start.
	need readelf binutils
	floor=$(glibc_floor "$program") || fail "$floor"
	depends=$(dpkg-deb -f "$package" Depends)
	libc=$(printf '%s\n' "$depends" | sed -n 's/.*libc6 (>= \([^)]*\)).*/\1/p')
	[ -n "$libc" ] || fail "Depends [$depends] names no lowest libc6 version"
	dpkg --compare-versions "$libc" ge "$floor" ||
		fail "Depends wants libc6 >= $libc, but the program needs glibc $floor"
	# What the README tells a user, whose system decides whether it starts.
	readme=$(zcat "$work/root/usr/share/doc/in2cm/README.md.gz") || fail "cannot read README.md.gz"
	printf '%s\n' "$readme" | grep -q "need glibc $floor or later" ||
		fail "the program needs glibc $floor, and the README says: $(printf '%s\n' "$readme" | grep -o 'need glibc [0-9.]* or later')"
	printf '%s\n' "$readme" | sh "$(dirname "$0")/glibc-systems.sh" "$floor" || exit 1
	echo "glibc floor: $floor, Depends: libc6 (>= $libc)" ;;
rpm)
	need rpm2cpio rpm2cpio; need cpio cpio; need rpm rpm
	(cd "$work/root" && rpm2cpio "$package" | cpio -idm --quiet) || fail "rpm2cpio | cpio failed"
	for tag in NAME VERSION LICENSE SUMMARY DESCRIPTION; do
		value=$(rpm -qp --qf "%{$tag}" "$package" 2> /dev/null)
		[ -n "$value" ] || fail "the package has no $tag"
		echo "$tag: $value" | head -n 1
	done
	[ "$(rpm -qp --qf '%{LICENSE}' "$package" 2> /dev/null)" = MIT ] || fail "License is not MIT"
	summary "$(rpm -qp --qf '%{SUMMARY}' "$package" 2> /dev/null)"
	# The files' times are clamped by the macro that the rpm at hand reads,
	# as our release's rpmbuild is given it (in2cm_rpm_defines): this
	# rpm's, and rpm 4.20's, which defines no
	# clamp_mtime_to_source_date_epoch and warns where a package defines it.
	for macros in here 4.20; do
		undefine=""
		[ "$macros" = here ] || undefine=--undefine=clamp_mtime_to_source_date_epoch
		before=$(rpm $undefine --eval '%{?clamp_mtime_to_source_date_epoch:old}')
		defines=$(in2cm_rpm_defines "$tree" $undefine | sed 's/^\([^ ]*\) \(.*\)$/%define \1 \2/')
		after=$(rpm $undefine --eval "$defines" --eval \
			'%{?clamp_mtime_to_source_date_epoch:clamp=%{clamp_mtime_to_source_date_epoch}} %{?build_mtime_policy:policy=%{build_mtime_policy}}' | tail -n 1)
		want=" policy=clamp_to_source_date_epoch"
		[ "$before" != old ] || want="clamp=1 "
		[ "$after" = "$want" ] || fail "with the macros of rpm $macros, our release's rpmbuild is given [$after], want [$want]"
	done
	echo "our release's rpmbuild clamps the times with this rpm's macros and with rpm 4.20's"
	# rpm 4.18 makes no debuginfo package; rpm 4.20 does
	# (_enable_debug_packages 1), whose find-debuginfo gives the program a
	# build ID that depends on the build's folder: our release's rpmbuild
	# makes none, and in2cm.spec then strips the program as it links it.
	# Fedora's rpm keeps its debuginfo package, which strips it.
	need rpmspec rpm
	none=$(in2cm_rpm_defines "$tree" | grep '^_enable_debug_packages ')
	for rpm_case in "rpm 4.18:_enable_debug_packages %{nil}:ON" "fedora:_enable_debug_packages 1:OFF" \
		"rpm 4.20:_enable_debug_packages 1:ON:$none"; do
		IFS=: read -r name enabled want ours <<-EOF
		$rpm_case
		EOF
		got=$(rpmspec -P ${enabled:+--define "$enabled"} ${ours:+--define "$ours"} "$tree/packaging/in2cm.spec" 2> /dev/null |
			grep -o ' -DIN2CM_STRIP=[A-Z]*' | sed 's/.*=//')
		[ "$got" = "$want" ] || fail "with the rpm macros of $name, in2cm.spec builds with IN2CM_STRIP=[$got], want $want"
	done
	echo "in2cm.spec strips the program as it links it where rpm makes no debuginfo package, as our release's asks"
	has usr/share/doc/in2cm/README.md usr/share/doc/in2cm/CHANGELOG.md usr/share/licenses/in2cm/LICENSE \
		usr/share/man/man1/in2cm.1.gz
	program=$work/root/usr/bin/in2cm
	# Each version that the program needs of a library is one that rpm
	# requires, so that it does not install where the program cannot start.
	requires=$(rpm -qp --requires "$package" 2> /dev/null)
	need readelf binutils
	why=$(glibc_floor "$program") || fail "$why"
	for entry in $(needed_versions "$program"); do
		printf '%s\n' "$requires" | grep -qxF "${entry%%:*}(${entry#*:})(64bit)" ||
			fail "the program needs ${entry#*:} of ${entry%%:*}, which the package does not require: $(echo $requires)"
	done
	echo "requires: $(echo $requires)"
	sh "$(dirname "$0")/rpm-install-lines.sh" "$package" < "$work/root/usr/share/doc/in2cm/README.md" || exit 1 ;;
tgz)
	(cd "$work/root" && "$cmake" -E tar xzf "$package") || fail "cannot unpack $package"
	top=$(basename "$package" .tar.gz)
	listing=$(cd "$work/root" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
	[ "$listing" = "./$top/LICENSE ./$top/README.md ./$top/THIRD-PARTY-NOTICES.txt ./$top/in2cm ./$top/in2cm.1 " ] ||
		fail "want one folder $top with in2cm, in2cm.1, README.md, LICENSE and THIRD-PARTY-NOTICES.txt, got: $listing"
	notices "$work/root/$top/THIRD-PARTY-NOTICES.txt"
	grep -q '^   Debian package: musl-dev ' "$work/root/$top/THIRD-PARTY-NOTICES.txt" ||
		fail "the portable program's notices name no musl: it is not linked with musl"
	program=$work/root/$top/in2cm
	# Nothing from the machine it was built on: no interpreter, no
	# libraries, no environment; and a static PIE, which keeps a random
	# layout, where a static non-PIE program would load at a fixed address.
	need readelf binutils
	type=$(readelf -h "$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
	[ "$type" = DYN ] || fail "the portable program is of ELF type '$type', not DYN: no static PIE"
	readelf -l "$program" | grep -q 'INTERP' && fail "the portable program asks for a dynamic loader"
	readelf -d "$program" | grep -q 'NEEDED' && fail "the portable program needs shared libraries"
	got=$(echo 10 | env -i "$program") || fail "the portable program failed with an empty environment"
	[ "$got" = "$(answer 10)" ] || fail "with an empty environment it wrote [$got], want [$(answer 10)] (tests/words.txt's prompt, tests/cases.txt's line)"
	# The README's install, as written, in a home of its own where
	# ~/.local/bin is not on PATH yet, as on a new account: then the
	# program runs from PATH in that shell, and man finds its page.
	need man man-db
	install=$(sed -n '/^ *tar xzf in2cm-\*-linux-x86_64\.tar\.gz && /,/^ *```$/{/```/d;s/^ *//p;}' "$(dirname "$0")/../README.md")
	[ -n "$install" ] || fail "the README has no command to install the portable package"
	mkdir -p "$work/user/home" && cp "$package" "$work/user/" || exit 1
	got=$(cd "$work/user" && HOME=$work/user/home PATH=/usr/bin:/bin sh -ec "$install
		echo 10 | in2cm; echo; man -w in2cm") || fail "the README's install, then in2cm and man in its shell, failed: $install"
	[ "$got" = "$(answer 10)
$work/user/home/.local/share/man/man1/in2cm.1" ] || fail "after the README's install, in2cm and man -w in2cm in its shell say [$got]"
	echo "ok: the README's install: in2cm from ~/.local/bin, man in2cm finds its page" ;;
zip)
	(cd "$work/root" && "$cmake" -E tar xf "$package") || fail "cannot unpack $package"
	program=$(find "$work/root" -name in2cm.exe)
	[ -n "$program" ] || fail "no in2cm.exe in the zip"
	# Text as Notepad opens it: every line ends in CR LF.
	for doc in README.md LICENSE THIRD-PARTY-NOTICES.txt; do
		file=$(find "$work/root" -name "$doc")
		[ -n "$file" ] || fail "no $doc in the zip"
		crlf "$file"
	done
	notices "$(find "$work/root" -name THIRD-PARTY-NOTICES.txt)" ;;
*)
	fail "no such kind" ;;
esac

[ -f "$program" ] || fail "no program at $program"
# The .deb's and the .rpm's programs are built by their own tools, whose
# tests ran on them; the case table then runs on the packaged program.
[ "$built" = - ] || cmp "$built" "$program" || fail "the packaged program is not the file the tests ran ($built)"
got=$(echo 10 | ${IN2CM_EMULATOR:-} "$program") || fail "the packaged program failed"
want=$(answer 10)
[ "$got" = "$want" ] || fail "the packaged program wrote [$got], want [$want] (tests/words.txt's prompt, tests/cases.txt's line)"
echo "ok: $got"

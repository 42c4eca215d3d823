#!/bin/sh
# Installs a build tree as the README tells a user to,
# cmake --install BUILD_DIR --prefix DIR, and wants what a user then has:
# exactly the files of that kind of build, with the modes that let anyone
# run the program and read the rest, and a program that answers.
#   install.sh BUILD_DIR WORK_DIR CMAKE tree|folder|windows [BINDIR MANDIR [DOCDIR DATAROOTDIR]]
# tree is a Linux build, in BINDIR and MANDIR (the build's
# CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_MANDIR), with README.md,
# CHANGELOG.md and LICENSE in DOCDIR and LICENSE in
# DATAROOTDIR/licenses/in2cm (none where DOCDIR is given as ""), folder the portable one
# and windows the Windows one, each unpacked into one folder.  A Windows
# program runs under $IN2CM_EMULATOR (wine, say).  Where BINDIR or
# MANDIR is absolute, which --prefix does not move, the tree is installed
# under DESTDIR instead, as a distribution's package is.
set -u
build=$1 prefix=$2/install cmake=$3 layout=$4 bindir=${5:-bin} mandir=${6:-share/man} check=install
docdir=${7-share/doc/in2cm} datarootdir=${8-share}
. "$(dirname "$0")/helpers.sh"
rm -rf "$prefix" && mkdir -p "$prefix" || exit 1
# A umask that would take every permission away that an install does not
# set itself.
if [ "${bindir#/}" != "$bindir" ] || [ "${mandir#/}" != "$mandir" ] || [ "${docdir#/}" != "$docdir" ]; then
	how="DESTDIR=$prefix $cmake --install $build --prefix /"
	(umask 077 && DESTDIR=$prefix "$cmake" --install "$build" --prefix / > "$prefix.log" 2>&1)
else
	how="$cmake --install $build --prefix $prefix"
	(umask 077 && "$cmake" --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1)
fi || { cat "$prefix.log"; fail "$how failed"; }

case $layout in
tree)
	# (A relative folder is under the prefix; an absolute one under DESTDIR,
	# with a relative one beside it under /.)
	program=${bindir#/}/in2cm
	files="$program ${mandir#/}/man1/in2cm.1"
	[ -z "$docdir" ] || files="$files ${docdir#/}/README.md ${docdir#/}/CHANGELOG.md ${docdir#/}/LICENSE ${datarootdir#/}/licenses/in2cm/LICENSE" ;;
folder)
	program=in2cm
	files="LICENSE README.md THIRD-PARTY-NOTICES.txt in2cm in2cm.1" ;;
windows)
	program=in2cm.exe
	files="LICENSE README.md THIRD-PARTY-NOTICES.txt in2cm.exe" ;;
*)
	fail "no such layout: $layout" ;;
esac
want=$(for f in $files; do echo "$f"; done | LC_ALL=C sort | tr '\n' ' ')
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
[ "$got" = "$want" ] || fail "installed [$got], want [$want]"
for f in $files; do
	mode=$(stat -c %a "$prefix/$f")
	[ "$f" = "$program" ] && expected=755 || expected=644
	[ "$mode" = "$expected" ] || fail "$f is installed with mode $mode, want $expected"
done
echo "ok: installed $got"

out=$(echo 10 | ${IN2CM_EMULATOR:-} "$prefix/$program" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "the installed $program exited with $status: $out"
[ "$out" = "$(answer 10)" ] || fail "the installed $program wrote [$out], want [$(answer 10)] (tests/words.txt's prompt, tests/cases.txt's line)"
echo "ok: $out"

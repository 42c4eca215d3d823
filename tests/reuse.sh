#!/bin/sh
# The source tree as reuse lint wants it: every file's copyright and
# licence known, in SPDX terms, and the text in LICENSES/ the LICENSE that
# the packages carry; and each borrowed file's copyright said where it
# must be (borrowed.py).
#   reuse.sh SOURCE_DIR WORK_DIR
# Outside git, in a source tarball's tree, what git would ignore is no
# source: the rest is copied and linted, without dist/ and every CMake
# build folder in the tree (one with a CMakeCache.txt), whatever its name
# (build/, Debian's obj-x86_64-linux-gnu/, Fedora's redhat-linux-build/),
# this test's own among them.
# Exits 77 (cannot run here) when reuse is missing.
set -u
top=$1 work=$2/reuse check=reuse
. "$(dirname "$0")/helpers.sh"
need reuse reuse
cmp -s "$top/LICENSE" "$top/LICENSES/MIT.txt" || fail "LICENSES/MIT.txt is not LICENSE"
root=$top
if ! git -C "$top" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
	rm -rf "$work" && mkdir -p "$work" || exit 1
	{ echo ./dist; build_folders "$top"; } > "$work.excluded" &&
		tar -C "$top" --exclude-from="$work.excluded" -cf - . | tar -C "$work" -xf - || fail "cannot copy $top"
	root=$work
fi
# Its words are read here, in its own language; it runs in one process,
# as a build's sandbox may give no shared memory to its pool.  A crash is
# said as one, not as a verdict.
out=$(LC_ALL=C reuse --no-multiprocessing --root "$root" lint 2>&1) || {
	printf '%s\n' "$out"
	case $out in
	*"Traceback (most recent call last)"*) fail "reuse crashed, and could not lint the tree: $(printf '%s\n' "$out" | tail -n 1)" ;;
	*) fail "reuse lint finds the tree not compliant" ;;
	esac
}
printf '%s\n' "$out" | tail -n 1
# Then each borrowed file's copyright, as its own header says it, in the
# SPDX document that a release carries and in Debian's copyright file.
need python3 python3
mkdir -p "$2" && LC_ALL=C reuse --no-multiprocessing --root "$root" spdx > "$work.spdx" 2> "$work.said" ||
	{ cat "$work.said"; fail "reuse cannot write the SPDX document"; }
python3 "$(dirname "$0")/borrowed.py" "$root" "$work.spdx" || fail "a borrowed file's copyright is not said as its header says it"

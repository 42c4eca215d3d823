#!/bin/sh
# Runs every row of the case table on PROGRAM, in one cmake: a program
# installed outside any build tree, as Debian's autopkgtest finds it.
#   all-cases.sh PROGRAM WORK_DIR
set -u
here=$(dirname "$0")
names=$(sed -n 's/^\([^ #][^ ]*\) .*/\1/p' "$here/cases.txt" | paste -sd ';' -)
exec cmake -DPROGRAM="$1" -DTABLE="$here/cases.txt" "-DCASE=$names" -DWORDS="$here/words.txt" -DWORK_DIR="$2" \
	-P "$here/run_case.cmake"

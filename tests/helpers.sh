# Sourced by the check scripts, after each sets check to what it checks.
# fail says what is wrong; skip and need say why the check cannot run here,
# with exit status 77.
fail() { printf 'FAIL %s: %s\n' "$check" "$*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
# uses FILE...: files of the system that the check uses, added to the list
# that IN2CM_USES_LOG names, against which CI holds each job's line of
# .ci/packages: a package that the line lacks but the machine has would
# pass unseen.
uses() { [ -z "${IN2CM_USES_LOG:-}" ] || for f; do echo "$f"; done >> "$IN2CM_USES_LOG"; }
# need COMMAND PACKAGE: the Debian package brings the command.
need() {
	command -v "$1" > /dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"
	uses "$(command -v "$1")"
}
# require COMMAND:PACKAGE...: for a step that makes something, which
# cannot be skipped: fails, naming every command missing with its Debian
# package.
require() {
	local pair lacking=""
	for pair; do
		if command -v "${pair%%:*}" > /dev/null 2>&1; then
			uses "$(command -v "${pair%%:*}")"
		else
			lacking="$lacking, ${pair%%:*} (Debian package ${pair#*:})"
		fi
	done
	[ -z "$lacking" ] || fail "not installed: ${lacking#, }"
}
# crlf FILE: text as Notepad opens it, every line ending in CR LF.
crlf() {
	lines=$(tr -cd '\n' < "$1" | wc -c) ends=$(grep -c "$(printf '\r')\$" "$1")
	[ "$lines" -gt 0 ] && [ "$lines" -eq "$ends" ] || fail "$(basename "$1") has $lines lines, $ends of them ending in CR LF"
}
# tree: the top of the source tree, for a script one folder below it.
# (Not dirname: the stream cases source this a dozen times a run, and each
# program started counts.)
case $0 in */*) tree=$(cd "${0%/*}/.." && pwd) ;; *) tree=$(cd .. && pwd) ;; esac
# The program's words where the tests hold them: the prompt as words.txt
# has it (a C string literal, whose escapes a prompt needs none of), and
# the result line of a number as the case table's row for that number and
# a line break has it.  answer N is both, what the program writes for N.
prompt() { sed -n 's/^prompt  *"\(.*\)"$/\1/p' "$tree/tests/words.txt"; }
result_line() {
	sed -n "/^[^ #][^ ]*  *\"$1\\\\n\"  *\"\\([^\"]*\\)\" .*/{s//\\1/p;q;}" "$tree/tests/cases.txt"
}
answer() { printf '%s%s\n' "$(prompt)" "$(result_line "$1")"; }
# build_folders DIR: each CMake build folder inside the tree DIR (one that
# holds a CMakeCache.txt), whatever its name, as ./PATH a line: no source.
build_folders() { (cd "$1" && find . -name CMakeCache.txt) | sed 's|/CMakeCache\.txt$||'; }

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
# The program's words where the tests hold them, words.txt.  words NAME
# [ARG...] writes the text of line NAME, its escapes (\n \" \\) undone and its
# printf conversions (%d, %.2f, %s) in turn replaced by the ARGs as they
# stand.  result_line N is the result line of N inches, with the
# centimetres of the case table's first row of that count; answer N is
# the prompt and it, what the program writes for the input N.
words() {
	local name=$1
	shift
	awk -v name="$name" '
	BEGIN { for (i = 2; i < ARGC; i++) arg[i - 1] = ARGV[i]; args = ARGC - 2; ARGC = 2 }
	$1 == name {
		found = 1
		text = $0; sub(/^[a-z_]+ +"/, "", text); sub(/"$/, "", text)
		out = ""; used = 0
		while (text != "") {
			c = substr(text, 1, 1)
			if (c == "\\") {
				c = substr(text, 2, 1); text = substr(text, 3)
				out = out (c == "n" ? "\n" : c)
			} else if (c == "%" && match(text, /^%[-+ #0-9.]*[a-z]/)) {
				if (++used > args) { print "words: " name " wants more than " args " ARGs" > "/dev/stderr"; exit 2 }
				out = out arg[used]; text = substr(text, RLENGTH + 1)
			} else {
				out = out c; text = substr(text, 2)
			}
		}
		printf "%s", out; exit
	}
	END { if (!found) { print "words: " FILENAME " has no line " name > "/dev/stderr"; exit 2 } }
	' "$tree/tests/words.txt" "$@"
}
prompt() { words prompt; }
result_line() {
	set -- $(awk -v n="$1" '/^[^ #]/ { sub(/^[^ ]+ +"([^"\\]|\\.)*" +/, ""); if ($1 == n) { print $1, $2; exit } }' "$tree/tests/cases.txt")
	[ $# -eq 2 ] || { echo "result_line: tests/cases.txt has no row of that count" >&2; return 1; }
	words result "$@"
}
answer() { printf '%s%s\n' "$(prompt)" "$(result_line "$1")"; }
# build_folders DIR: each CMake build folder inside the tree DIR (one that
# holds a CMakeCache.txt), whatever its name, as ./PATH a line: no source.
build_folders() { (cd "$1" && find . -name CMakeCache.txt) | sed 's|/CMakeCache\.txt$||'; }

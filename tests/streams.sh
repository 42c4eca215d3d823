#!/bin/sh
# Cases that need more than stdin bytes: odd streams, the next reader of a
# file, and memory.  Usage: streams.sh CASE PROGRAM WORK_DIR
# A program for another system runs under $IN2CM_EMULATOR (wine, say);
# the helpers under $IN2CM_PYTHON, else python3.  $IN2CM_STRERROR is a
# program built alike that prints the C library's reason for an errno.
# Exits 0 on pass, 1 on failure, 77 when the case cannot be run here.
set -u
case_name=$1 work=$3/streams.$1
case $0 in */*) tests=$(cd "${0%/*}" && pwd) ;; *) tests=$PWD ;; esac
# From here on "$@" is the command that runs the program, by a path that
# holds from the work folder.
case $2 in /*) program=$2 ;; *) program=$PWD/$2 ;; esac
set -- ${IN2CM_EMULATOR:-} "$program"
check=$case_name
. "$tests/helpers.sh"
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
python=${IN2CM_PYTHON:-python3}
# need_python: the cases that run a helper in Python cannot run without it.
need_python() { need "$python" python3; }

# reason ERRNO: the C library's words for it (EIO, say).
reason() {
	local words
	words=$(${IN2CM_EMULATOR:-} "$IN2CM_STRERROR" "$1" | tr -d '\r') && [ -n "$words" ] ||
		{ echo "FAIL $check: $IN2CM_STRERROR does not say what $1 is" >&2; exit 1; }
	printf '%s\n' "$words"
}

# expect STATUS STDOUT [DIAGNOSTIC [REASON]]: compares the files out and
# err and $status.  STDOUT - leaves out alone, @FILE is the bytes of
# FILE (a diagnostic ends in a line break, which $(...) would drop), and
# any other STDOUT is the text itself.  Standard error must be
# empty, or words.txt's line DIAGNOSTIC with the system's REASON.
# Standard error is a text stream: on Windows each of its lines must end
# in CR LF, which is then taken off.
expect() {
	case $2 in
	@*) cp "${2#@}" want.out ;;
	*) printf '%s' "$2" > want.out ;;
	esac
	if [ $# -gt 2 ]; then
		words "$3" ${4+"$4"} > want.err || fail "tests/words.txt has no line $3 with ${4+"one "}reason"
	else
		: > want.err
	fi
	case ${IN2CM_EMULATOR:-} in
	*wine*)
		[ ! -s err ] || crlf err
		tr -d '\r' < err > err.lf && mv err.lf err ;;
	esac
	[ "$2" = - ] || cmp -s want.out out ||
		fail "stdout is [$(cat out)], want [$(cat want.out)] (tests/words.txt's words, tests/cases.txt's numbers)"
	cmp -s want.err err || fail "stderr is [$(cat err)], want [$(cat want.err)] (tests/words.txt's words)"
	[ "$status" -eq "$1" ] || fail "status is $status, want $1"
}

prompt_text=$(prompt)
result_10=${prompt_text}$(result_line 10) result_0=${prompt_text}$(result_line 0)

case $case_name in
stdin_directory)
	"$@" < / > out 2> err; status=$?
	expect 1 "$result_0" read_error "$(reason EISDIR)" ;;
stdin_closed)
	# Windows' way of starting a program without standard input is no
	# handle at all, given as NULL or as INVALID_HANDLE_VALUE.
	closed() {
		"$@" > out 2> err; status=$?
		expect 1 "$result_0" no_number
	}
	if [ -n "${IN2CM_NO_STDIN:-}" ]; then
		closed $IN2CM_EMULATOR "$IN2CM_NO_STDIN" "$program" null
		closed $IN2CM_EMULATOR "$IN2CM_NO_STDIN" "$program" invalid
		closed $IN2CM_EMULATOR "$IN2CM_INVALID_STDIN"
	else
		closed "$@" <&-
	fi ;;
stdin_write_only)
	# Open, but not for reading: a read that fails, not input that ended.
	"$@" 0> written > out 2> err; status=$?
	expect 1 "$result_0" read_error "$(reason EBADF)" ;;
stdout_full)
	[ -w /dev/full ] || skip "/dev/full is missing"
	echo 10 | "$@" > /dev/full 2> err; status=$?
	expect 1 - write_error "$(reason ENOSPC)" ;;
stdout_closed)
	echo 10 | "$@" >&- 2> err; status=$?
	expect 1 - write_error "$(reason EBADF)" ;;
stdout_records)
	# Output that keeps each write a record: the prompt and the result
	# line go out in one write, but for a diagnostic, before which the
	# prompt is flushed.
	need_python
	while IFS='|' read -r input records; do
		"$python" "$tests/seqpacket_stdout.py" "$input" "$@" > got || fail "seqpacket_stdout.py failed"
		printf "$records" > want
		cmp -s want got || fail "with [$input] the records are [$(cat got)], want [$(cat want)]"
	done <<-TABLE
	10\n|b'$result_10'\n0\n
	abc|b'${prompt_text}'\nb'$(result_line 0)'\n1\n
	TABLE
	;;
stdout_gone)
	# The reader of the pipe has gone before the program writes.  On Linux
	# SIGPIPE ends it, as it ends every tool; ignored, it is a write error.
	# Windows has no SIGPIPE: its C library calls the error EINVAL.
	need_python
	gone() { status=$(echo 10 | "$python" "$tests/no_reader.py" "$@" 2> err) || fail "no_reader.py failed"; }
	case ${IN2CM_EMULATOR:-} in
	*wine*)
		gone "$@"
		expect 1 - write_error "$(reason EINVAL)" ;;
	*)
		gone "$@"
		expect 141 -
		gone --ignore-sigpipe "$@"
		expect 1 - write_error "$(reason EPIPE)" ;;
	esac ;;
shared_file)
	# Both streams into one file: on every path that writes a diagnostic,
	# it follows the prompt and stands on a line of its own before the
	# result line.
	while read -r input diagnostic inches; do
		printf '%s' "$input" | "$@" > out 2>&1; status=$?
		: > err
		{ prompt; words $diagnostic; result_line "$inches"; } > both
		expect 1 @both
	done <<-TABLE
	abc no_number 0
	2147483648 too_large 2147483647
	-2147483649 too_small -2147483648
	TABLE
	# A terminal that hangs up after the digits: a read error after them.
	need_python
	status=$("$python" "$tests/hangup.py" 12 out "$@") || fail "hangup.py failed"
	: > err
	{ prompt; words read_error "$(reason EIO)"; result_line 12; } > both
	expect 1 @both ;;
arguments)
	# Options and arguments are not read: the program answers as without.
	echo 10 | "$@" --help -n 20 > out 2> err; status=$?
	expect 0 "$result_10" ;;
nul_byte)
	printf '5\000\n' | "$@" > out 2> err; status=$?
	expect 0 "${prompt_text}$(result_line 5)"
	printf '\000 5\n' | "$@" > out 2> err; status=$?
	expect 1 "$result_0" no_number ;;
rest_unread)
	# With a seekable stdin, the next reader starts at the byte that
	# stopped the number, also when it lies past the first buffer.
	while IFS='|' read -r input rest; do
		printf -- "$input" > in
		{ "$@" > /dev/null 2>&1; cat > out; } < in
		printf -- "$rest" > want
		cmp -s want out || fail "after [$input] the next reader got [$(cat out)], want [$rest]"
	done <<-'TABLE'
	12.7 and more\n|.7 and more\n
	5 9\n| 9\n
	10\n|\n
	10|
	abc\n|abc\n
	+-5\n|-5\n
	- 5\n| 5\n
	TABLE
	# The stop byte just before, at and just after each power of two from
	# 4 KiB to 1 MiB, so that it falls at the end of, or past, the first
	# buffer, whatever its size.
	head -c 1048575 /dev/zero | tr '\0' ' ' > blanks
	for size in 4096 8192 16384 32768 65536 131072 262144 524288 1048576; do
		for at in $((size - 1)) $size $((size + 1)); do
			head -c $((at - 2)) blanks > in
			printf '42x tail\n' >> in
			{ "$@" > out.prog 2>&1; cat > out; } < in
			printf 'x tail\n' > want
			cmp -s want out || fail "with the stop byte at offset $at the next reader got [$(head -c 40 out)]"
			grep -q '42 inches' out.prog || fail "with the stop byte at offset $at the program wrote [$(cat out.prog)]"
		done
	done ;;
rest_unread_killed)
	# SIGPIPE ends the program before exit could set the file's offset:
	# the next reader still starts at the byte that stopped the number, in
	# the first buffer or past it.
	need_python
	for blanks in 2 65536; do
		head -c "$blanks" /dev/zero | tr '\0' ' ' > in
		printf '10 tail' >> in
		{ status=$("$python" "$tests/no_reader.py" "$@" 2> /dev/null) || fail "no_reader.py failed"; cat > out; } < in
		printf ' tail' > want
		cmp -s want out || fail "after $blanks blanks and SIGPIPE the next reader got [$(head -c 40 out)], want [ tail]"
		[ "$status" -eq 141 ] || fail "with its reader gone the program ended with $status, want 141 (SIGPIPE)"
	done ;;
memory_flat)
	# Peak memory must not grow with the input: 64 MiB of digits, of
	# leading zeros or of blanks costs what the input 10 costs, to within
	# 1 MiB.
	[ -x /usr/bin/time ] || skip "/usr/bin/time is not installed (Debian package time)"
	uses /usr/bin/time
	echo 10 > small
	/usr/bin/time -f %M -o small.kb "$@" < small > /dev/null 2>&1
	small_kb=$(tail -n 1 small.kb)
	for byte in 7 0 ' '; do
		head -c 67108864 /dev/zero | tr '\0' "$byte" > big
		/usr/bin/time -f %M -o big.kb "$@" < big > /dev/null 2>&1
		rm -f big
		big_kb=$(tail -n 1 big.kb)
		echo "peak KiB: input 10: $small_kb, 64 MiB of '$byte': $big_kb"
		[ $((big_kb - small_kb)) -le 1024 ] || fail "64 MiB of '$byte' took $big_kb KiB, the input 10 $small_kb KiB"
	done ;;
*)
	fail "no such case" ;;
esac
exit 0

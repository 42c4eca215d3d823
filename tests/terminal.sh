#!/bin/sh
# Runs the program in a real terminal (tmux), types at its prompt as a user
# would and compares the screen.  Usage: terminal.sh CASE PROGRAM
# A program for another system runs under $IN2CM_EMULATOR (qemu, say).
# Exits 0 on pass, 1 on failure, 77 when tmux is missing.
set -u
case_name=$1 prog=$2

command -v tmux > /dev/null 2>&1 || { echo "SKIP: tmux is not installed"; exit 77; }

case $case_name in
number)
	keys=10
	want='Input inches: 10
10 inches =25.40 centimetre
[exit 0]' ;;
nothing)
	keys=abc
	want='Input inches: abc
in2cm: no number was read
0 inches =0.00 centimetre
[exit 1]' ;;
*)
	echo "FAIL: no such case $case_name"; exit 1 ;;
esac

sock=in2cm-test-$$
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server > /dev/null 2>&1' EXIT

screen() { tm capture-pane -p -t in2cm | sed -e 's/ *$//' -e '/^$/d'; }

# wait_for TEXT: polls the screen for up to ten seconds.
wait_for() {
	tries=0
	until screen | grep -qF -- "$1"; do
		tries=$((tries + 1))
		[ "$tries" -le 100 ] || return 1
		sleep 0.1
	done
}

tm new-session -d -s in2cm -x 80 -y 12 \
	sh -c '$1 "$0"; printf "\n[exit %s]" "$?"; sleep 60' "$prog" "${IN2CM_EMULATOR:-}" || exit 1

# The prompt must be on the screen before anything is typed.
wait_for 'Input inches:' || { echo "FAIL: no prompt appeared"; screen; exit 1; }
tm send-keys -t in2cm -l "$keys"
tm send-keys -t in2cm Enter
wait_for '[exit' || { echo "FAIL: the program did not end"; screen; exit 1; }

got=$(screen)
if [ "$got" != "$want" ]; then
	printf 'FAIL: the screen shows\n%s\nwant\n%s\n' "$got" "$want"
	exit 1
fi
printf '%s\n' "$got"
exit 0

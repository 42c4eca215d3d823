#!/bin/sh
# Runs the program in a real terminal (tmux), types at its prompt as a user
# would and compares the screen.  Usage: terminal.sh CASE PROGRAM
# A program for another system runs under $IN2CM_EMULATOR (wine, qemu).
# Exits 0 on pass, 1 on failure, 77 when tmux, a pseudo-terminal or the
# emulator's console cannot be had here.
set -u
case_name=$1 prog=$2
emulator=${IN2CM_EMULATOR:-}

check=$case_name
. "$(dirname "$0")/helpers.sh"
need tmux tmux
# tmux opens a pseudo-terminal for its window: a bare chroot, where no
# devpts is mounted, has none.
awk '$2 == "/dev/pts" && $3 == "devpts" { found = 1 } END { exit !found }' /proc/mounts 2> /dev/null ||
	skip "no pseudo-terminal can be made here: /dev/pts is no devpts mount (a bare chroot, say)"

# tmux's socket, and what else the run needs, in a folder of its own,
# removed after it: not tmux's folder of /tmp, which would keep every
# socket, and which tmux refuses where its owner seems another (a user
# namespace's root, say).
own=$(mktemp -d "${TMPDIR:-/tmp}/in2cm-terminal.XXXXXX") || exit 1
# keys: what is typed, as tmux send-keys words, then Enter.  feed: a
# command whose output is piped into the program instead.
stty= feed=
case $case_name in
number)
	keys='-l 10'
	want="$(prompt)10
$(result_line 10)
[exit 0]" ;;
nothing)
	keys='-l abc'
	want="$(prompt)abc
$(words no_number)
$(result_line 0)
[exit 1]" ;;
piped)
	# Input from a pipe that has nothing yet, output to the terminal: the
	# prompt must show before the input comes, which is only sent once the
	# prompt is on the screen.
	go=$own/go
	feed="while [ ! -e $go ]; do sleep 0.1; done; echo 10"
	want="$(answer 10)
[exit 0]" ;;
ctrl_z)
	# Ctrl+Z then Enter ends a Windows console's input.  Wine's console
	# leaves the terminal's suspend key on: with -isig the byte reaches the
	# program, as on Windows.
	stty='stty -isig;'
	keys=C-z
	want="$(prompt)^Z
$(words no_number)
$(result_line 0)
[exit 1]" ;;
*)
	echo "FAIL: no such case $case_name"; exit 1 ;;
esac

tm() { tmux -S "$own/socket" -f /dev/null "$@"; }
trap 'tm kill-server > /dev/null 2>&1; rm -rf "$own"' EXIT

screen() { tm capture-pane -p -t in2cm | sed -e 's/ *$//' -e '/^$/d'; }

# wait_for TEXT: polls the screen for up to a minute; wine's console has
# been seen to take seconds.
wait_for() {
	tries=0
	until screen | grep -qF -- "$1"; do
		tries=$((tries + 1))
		[ "$tries" -le 600 ] || return 1
		sleep 0.1
	done
}

run='$1 "$0"'
[ -z "$feed" ] || run="{ $feed; } | $run"
tm new-session -d -s in2cm -x 80 -y 12 \
	sh -c "$stty $run"'; printf "\n[exit %s]" "$?"; sleep 120' "$prog" "$emulator" || exit 1

# The prompt must be on the screen before anything is typed (which keeps
# no blank at the end of a line).
if ! wait_for "$(prompt | sed 's/ *$//')"; then
	if [ -n "$emulator" ] && screen | grep -q "^${emulator%% *}"; then
		echo "SKIP: the emulator's console cannot run here:"; screen; exit 77
	fi
	echo "FAIL: the prompt [$(prompt)], as tests/words.txt has it, did not appear"; screen; exit 1
fi
if [ -n "$feed" ]; then
	screen | grep -qF -- "$(result_line 10)" && { echo "FAIL: the result came with the prompt"; screen; exit 1; }
	touch "$go"
else
	tm send-keys -t in2cm $keys
	tm send-keys -t in2cm Enter
fi
wait_for '[exit' || { echo "FAIL: the program did not end"; screen; exit 1; }

got=$(screen)
if [ "$got" != "$want" ]; then
	printf 'FAIL: the screen shows\n%s\nwant\n%s\n' "$got" "$want"
	exit 1
fi
printf '%s\n' "$got"
exit 0

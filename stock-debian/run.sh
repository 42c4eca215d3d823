#!/bin/bash
# Tries the project on a stranger's machine: a stock Debian release, as
# mmdebstrap --variant=minbase makes it, with /tmp on a tmpfs, not on the
# image that CI runs on.  In one new root, a user who may use sudo runs the
# README's two commands as written, in a checkout of their own; in
# another, root runs .ci/run from a clone in /root/in2cm, which other users
# cannot enter; then the user installs the .deb and the portable program
# that it built as the README says, and checks the signed throwaway release
# of its signing job with every block of the README's "Check a release".
# Says how long each took.  Too long for CI, which checks what this found
# by cheaper means; run it before a change that touches what a fresh
# machine needs.
#   stock-debian/run.sh [SUITE [WORK_DIR]]
# SUITE is one of packaging/debian-releases's (the first by default); WORK_DIR
# is /var/tmp/in2cm-stock-SUITE unless given.
# Needs root and Debian's mmdebstrap; every root is made from the Debian
# archive, so it needs to reach it.  Exits 0 when both pass.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prog=stock-debian suite=${1:-}
. "$top/stock-debian/root.sh"
work=${2:-/var/tmp/in2cm-stock-$suite}
# What the program writes for 10, which ends the README's build command.
. "$top/tests/helpers.sh"
want=$(answer 10)
# for_alice FOLDER FILE...: the files, what the other root built, in a
# folder of alice's home.
for_alice() {
	local folder=/home/alice/$1
	shift
	mkdir -p "$work/user$folder" && cp -r "$@" "$work/user$folder/" && chroot "$work/user" chown -R alice:alice "$folder"
}
# installs WHAT FOLDER COMMAND: the README's COMMAND, as alice, in the
# folder of her home, then in2cm typed at with 10 in the same shell.
installs() {
	if within "$work/user" alice "cd $2 && $3 && echo 10 | in2cm" > "$work/$2.log" 2>&1 &&
		[ "$(tail -c ${#want} "$work/$2.log")" = "$want" ]; then
		echo "stock-debian: $1: passed"
	else
		tail -n 20 "$work/$2.log"
		echo "stock-debian: $1: FAILED"
		status=1
	fi
}
# readme PRESET: the README's command that ends in building PRESET.
readme() { grep -x "sh setup/apt-install.sh .* && cmake --workflow --preset $1\( && .*\)\?" "$top/README.md"; }

mkdir -p "$work"
start=$SECONDS
root user
# A user who may use sudo, as the installer makes the first one; sudo is
# all that the root has beyond minbase.
within "$work/user" root "apt-get update -qq && apt-get install -y -qq sudo > /dev/null &&
	useradd --create-home --shell /bin/bash alice && echo 'alice ALL=(ALL) NOPASSWD: ALL' > /etc/sudoers.d/alice && chmod 440 /etc/sudoers.d/alice"
git clone -q --no-local "$top" "$work/user/home/alice/in2cm"
chroot "$work/user" chown -R alice:alice /home/alice/in2cm
made=$((SECONDS - start))
echo "stock-debian: a minbase $suite root with a sudo user made in $made s"

status=0
# What CI's audit takes every Debian system to have (in2cm_required, of
# this machine's dpkg) must be in a minbase root of this machine's
# release: a rule that counted more (priority important, say) would let
# a line of .ci/packages drop a package that a stock system lacks.
. "$top/packaging/brought.sh"
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = "$suite" ]; then
	beyond=$(comm -23 <(in2cm_required | sort -u) <(chroot "$work/user" dpkg-query -W -f '${Package}\n' | sort -u))
	if [ -z "$beyond" ]; then
		echo "stock-debian: the $(in2cm_required | wc -l) packages that the audit counts on are in a minbase root: passed"
	else
		echo "stock-debian: the audit counts on [$(echo $beyond)], which a minbase $suite root lacks: FAILED"
		status=1
	fi
else
	echo "stock-debian: the audit's rule is tried on a root of this machine's own release, not $suite"
fi
t=$SECONDS
if within "$work/user" alice "cd in2cm && echo 10 | { $(readme release); }" > "$work/readme-build.log" 2>&1 &&
	[ "$(tail -c ${#want} "$work/readme-build.log")" = "$want" ]; then
	echo "stock-debian: the README's build command, as alice: passed in $((SECONDS - t)) s"
else
	tail -n 30 "$work/readme-build.log"
	echo "stock-debian: the README's build command, as alice: FAILED"
	status=1
fi
t=$SECONDS
if within "$work/user" alice "cd in2cm && $(readme test)" > "$work/readme-test.log" 2>&1; then
	echo "stock-debian: the README's test command, as alice: passed in $((SECONDS - t)) s:" \
		"$(grep -E '^[0-9]+% tests passed' "$work/readme-test.log" | tail -n 1)"
else
	tail -n 40 "$work/readme-test.log"
	echo "stock-debian: the README's test command, as alice: FAILED"
	status=1
fi

t=$SECONDS
root ci
git clone -q --no-local "$top" "$work/ci/root/in2cm"
chmod 700 "$work/ci/root"
echo "stock-debian: another minbase root made in $((SECONDS - t)) s"
t=$SECONDS
if within "$work/ci" root "cd /root/in2cm && CI=true bash .ci/run" > "$work/ci.log" 2>&1; then
	echo "stock-debian: .ci/run as root from /root/in2cm: passed in $((SECONDS - t)) s on $(nproc) cores"
	sed -n '/^ci: each job, as it ended:/,$p' "$work/ci.log"
	# Then the .deb that it built, installed as the README says, by the
	# user who may use sudo.
	apt=$(sed -n 's/^- Debian, Ubuntu: `\([^`]*apt install [^`]*\)`$/\1/p' "$top/README.md")
	for_alice debs "$work/ci/root/in2cm/build/package/"in2cm_*_amd64.deb
	installs "the README's [$apt], as alice, then in2cm from PATH" debs "$apt"
	# The portable install, as the README has it, in alice's login shell,
	# whose ~/.local/bin did not exist at login.
	portable=$(sed -n '/^ *tar xzf in2cm-\*-linux-x86_64\.tar\.gz && /,/^ *```$/{/```/d;s/^ *//p;}' "$top/README.md")
	for_alice portable "$work/ci/root/in2cm/build/portable/"in2cm-*-linux-x86_64.tar.gz
	installs "the README's portable install, as alice, then in2cm in the same shell" portable "$portable"
	# Every block of the README's "Check a release", in order, in one shell,
	# as alice, on the signed throwaway release that CI's signing job made
	# in the other root, with the KEYS that it signed with.
	. "$top/packaging/package-functions.sh"
	version=$(in2cm_version "$top")
	check=$(sed -n '/^## Check a release$/,/^## [^C]/p' "$top/README.md" | sed -n '/^```$/,/^```$/{/^```$/d;p;}' |
		sed "s|FOLDER|release|g; s|VERSION|$version|g")
	for_alice check "$work/ci/root/in2cm/build/signing/dist" "$work/ci/root/in2cm/build/signing/src/KEYS" &&
		mv "$work/user/home/alice/check/dist" "$work/user/home/alice/check/release"
	t=$SECONDS
	if within "$work/user" alice "cd check && set -e
$check" > "$work/check.log" 2>&1 &&
		tail -n 1 "$work/check.log" | grep -qx "check-release: in2cm $version, signed by [0-9A-F]*, is what its source builds"; then
		echo "stock-debian: the README's blocks that check a release, as alice, on the other root's: passed in $((SECONDS - t)) s"
	else
		tail -n 30 "$work/check.log"
		echo "stock-debian: the README's blocks that check a release, as alice: FAILED"
		status=1
	fi
else
	tail -n 60 "$work/ci.log"
	echo "stock-debian: .ci/run as root from /root/in2cm: FAILED after $((SECONDS - t)) s"
	status=1
fi
echo "stock-debian: all took $((SECONDS - start)) s; the logs are in $work"
exit "$status"

#!/bin/bash
# Checks a signed release that another Debian release built, on a stock
# root of SUITE, as a stranger would: a user who may use sudo runs every
# block of the README's "Check a release", in order, in one shell, with
# mmdebstrap and uidmap installed as the README says, and must get the
# release's verdict, status 0; then the same with one byte of the .zip
# flipped, status 1, naming the sums.  Too long for CI (it downloads a
# root of the other release): run it after stock-debian/run.sh has made a
# signed release in a root of the other suite.
#   stock-debian/check-other.sh SUITE RELEASE_DIR KEYS [WORK_DIR]
# WORK_DIR is /var/tmp/in2cm-check-other-SUITE unless given.  Needs root
# and Debian's mmdebstrap.  Exits 0 when both verdicts are right.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prog=check-other suite=${1:?usage: check-other.sh SUITE RELEASE_DIR KEYS [WORK_DIR]}
release=$(realpath "${2:?}") keys=$(realpath "${3:?}")
. "$top/stock-debian/root.sh"
work=${4:-/var/tmp/in2cm-check-other-$suite}
. "$top/packaging/package-functions.sh"
version=$(cd "$release" && ls in2cm-*.tar.gz | grep -xE 'in2cm-[0-9.]+\.tar\.gz' | sed 's/^in2cm-//; s/\.tar\.gz$//')
mkdir -p "$work"
start=$SECONDS
root user
within "$work/user" root "apt-get update -qq && apt-get install -y -qq sudo > /dev/null &&
	useradd --create-home --shell /bin/bash alice && echo 'alice ALL=(ALL) NOPASSWD: ALL' > /etc/sudoers.d/alice && chmod 440 /etc/sudoers.d/alice"
echo "check-other: a minbase $suite root with a sudo user made in $((SECONDS - start)) s"
blocks=$(sed -n '/^## Check a release$/,/^## [^C]/p' "$top/README.md" | sed -n '/^```$/,/^```$/{/^```$/d;p;}' |
	sed "s|FOLDER|release|g; s|VERSION|$version|g")
status=0
# check NAME WANT LINE: the blocks on the folder release, as alice; the
# status must be WANT and the output must hold LINE.
check() {
	local t=$SECONDS got=0
	within "$work/user" alice "cd check && set -e
$blocks" > "$work/$1.log" 2>&1 || got=$?
	if [ "$got" -eq "$2" ] && grep -qx -- "$3" "$work/$1.log"; then
		echo "check-other: $1, on $suite: status $got, as wanted, in $((SECONDS - t)) s: $(tail -n 1 "$work/$1.log")"
	else
		tail -n 40 "$work/$1.log"
		echo "check-other: $1, on $suite: status $got, not $2 with [$3]: FAILED"
		status=1
	fi
}
mkdir -p "$work/user/home/alice/check" && cp -r "$release" "$work/user/home/alice/check/release" &&
	cp "$keys" "$work/user/home/alice/check/KEYS" && chroot "$work/user" chown -R alice:alice /home/alice/check
check genuine 0 "check-release: in2cm $version, signed by [0-9A-F]*, is what its source builds"
zip=$work/user/home/alice/check/release/$(basename "$(in2cm_artefact zip "$version")")
printf '\377' | dd of="$zip" bs=1 seek=100 conv=notrunc status=none
check flipped 1 "check-release: in2cm $version is NOT what it says it is; failed: the sums; nothing of it was run"
echo "check-other: all took $((SECONDS - start)) s; the logs are in $work"
exit "$status"

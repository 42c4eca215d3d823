#!/bin/sh
# Brings apt's package lists up to date and installs the packages named,
# without the packages they only recommend; by sudo unless run as root.
#   setup/apt-install.sh PACKAGE...
#   setup/apt-install.sh --update-only
# Another apt (unattended-upgrades, a desktop's updater) may hold a lock
# that this needs: apt-get waits for dpkg's own lock when told to
# (DPkg::Lock::Timeout), but fails at once, status 100, on the lock of
# the package lists or of the downloaded packages.  Each step is then
# tried again every 5 s, for up to $IN2CM_APT_WAIT seconds (600).
set -u
[ $# -gt 0 ] || { echo "usage: setup/apt-install.sh PACKAGE... | --update-only" >&2; exit 2; }
sudo=sudo
[ "$(id -u)" -ne 0 ] || sudo=
wait=${IN2CM_APT_WAIT:-600}
err=$(mktemp) || exit 1
trap 'rm -f "$err"' EXIT

# apt COMMAND...: apt-get COMMAND..., again while another apt holds a lock.
apt() {
	local start told=""
	start=$(date +%s)
	while :; do
		$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$wait" "$@" 2> "$err" && return 0
		status=$?
		if ! grep -q '^E: Could not get lock' "$err" || [ $(($(date +%s) - start)) -ge "$wait" ]; then
			cat "$err" >&2
			return "$status"
		fi
		[ -n "$told" ] || { cat "$err" >&2; echo "apt-install: trying again every 5 s, for up to $wait s" >&2; }
		told=1
		sleep 5
	done
}
if [ "$1" = --update-only ]; then
	apt update
else
	apt update && apt install -y --no-install-recommends "$@"
fi

#!/bin/bash
# Installs what the Debian packages of these jobs' lines of .ci/packages,
# and of "all", lack here, without the recommended packages, which would
# bring hundreds more:
#   .ci/install.sh [-n] JOB...
# With -n it only lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
list=""
[ "${1:-}" != -n ] || { list=1; shift; }
. packaging/package-functions.sh
lacking=$(in2cm_lacking . "$@")
[ -z "$list" ] || { echo $lacking; exit 0; }
[ -n "$lacking" ] || { echo "ci: nothing to install for $*"; exit 0; }
echo "ci: installing" $lacking
start=$SECONDS
# In CI, without man-db's trigger, which indexes every manual page again
# after each install: the flag that it reads is put back after, and
# man-db's daily job indexes the new pages.
flag=/var/lib/man-db/auto-update status=0
[ "${CI:-}" = true ] && [ -e "$flag" ] || flag=""
[ -z "$flag" ] || rm "$flag"
# Another apt (unattended-upgrades, say) may hold the package lock: apt
# waits for it, where it would fail at once.
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $lacking ||
	status=$?
[ -z "$flag" ] || touch "$flag"
echo "ci: installed $(echo $lacking | wc -w) packages and what they depend on in $((SECONDS - start)) s, with status $status"
exit "$status"

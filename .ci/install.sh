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
# In CI, as CI images install: without man-db's trigger, which indexes
# every manual page again after each install (the flag that it reads is
# put back after, and man-db's daily job indexes the new pages); without
# dpkg's syncs to disk, which a machine that is thrown away after the run
# does not need; and without the packages' documentation but their
# copyright files, which the notices quote (a folder of
# /usr/share/doc that is a link to another package's stays).
flag=/var/lib/man-db/auto-update status=0 options=()
if [ "${CI:-}" = true ]; then
	options=(-o Dpkg::Options::=--force-unsafe-io -o "Dpkg::Options::=--path-exclude=/usr/share/doc/*/*"
		-o "Dpkg::Options::=--path-include=/usr/share/doc/*/copyright")
fi
[ "${CI:-}" = true ] && [ -e "$flag" ] || flag=""
[ -z "$flag" ] || rm "$flag"
# Another apt (unattended-upgrades, say) may hold the package lock: apt
# waits for it, where it would fail at once.
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "${options[@]}" install -y -qq --no-install-recommends \
	$lacking ||
	status=$?
[ -z "$flag" ] || touch "$flag"
echo "ci: installed $(echo $lacking | wc -w) packages and what they depend on in $((SECONDS - start)) s, with status $status"
exit "$status"

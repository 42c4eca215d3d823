#!/bin/sh
# That this machine, where it is Debian, is a release that
# packaging/debian-releases names: a new Debian release is a line there
# (and whatever its tools bring anew), and it should not be built on
# unseen.  Our own upkeep, so it runs only where IN2CM_UPSTREAM_CHECKS is
# on: a distribution builds wherever it builds.
#   debian-release.sh TABLE [OS_RELEASE]
# OS_RELEASE is /etc/os-release unless given.  Exits 77 on a Debian
# without a VERSION_ID (testing, unstable).
set -u
table=$1 os=${2:-/etc/os-release} check=debian-release
. "$(dirname "$0")/helpers.sh"
[ -f "$os" ] || skip "there is no $os"
id=$(. "$os" && echo "${ID:-}") version=$(. "$os" && echo "${VERSION_ID:-}")
[ "$id" = debian ] || { echo "debian-release: not Debian ($id): nothing to check"; exit 0; }
[ -n "$version" ] || skip "this Debian has no VERSION_ID (testing or unstable): not a release"
awk -v v="$version" '!/^#/ && $1 == v { found = 1 } END { exit !found }' "$table" ||
	fail "this is Debian $version, which $table does not name: add its line (VERSION_ID and suite)"
echo "debian-release: Debian $version is $(awk -v v="$version" '!/^#/ && $1 == v { print $2 }' "$table"), a line of $table"

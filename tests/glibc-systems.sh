#!/bin/sh
# That the systems that the README says the .deb and the .rpm run on have
# the glibc that the program needs, and those it says they do not, an
# older one, each system's glibc being what tests/glibc-systems gives.
#   glibc-systems.sh FLOOR < README.md
# FLOOR is the oldest glibc that has every version the program needs
# (package.sh finds it).  Names each system that disagrees, or that the
# table lacks.
set -u
floor=$1 check="glibc-systems"
. "$(dirname "$0")/helpers.sh"
table=$(dirname "$0")/glibc-systems
# The README's sentence, on one line: "... need glibc F or later: A, B
# and their successors, not C or D, where ...".
sentence=$(tr '\n' ' ' | tr -s ' ' | sed -n "s/.*need glibc $floor or later: \(.*\), where the portable .*/\1/p")
[ -n "$sentence" ] || fail "the README has no sentence 'need glibc $floor or later: ... and their successors, not ..., where the portable ...'"
runs=${sentence%% and their successors*}
not=${sentence#*and their successors, not }
[ "$runs" != "$sentence" ] && [ "$not" != "$sentence" ] || fail "cannot read the systems of [$sentence]"
faults=""
# judge SYSTEM WANT: SYSTEM's glibc is at least FLOOR (WANT ge) or older (lt).
judge() {
	glibc=$(awk -F '\t' -v name="$1" '$1 == name { print $2 }' "$table")
	if [ -z "$glibc" ]; then
		faults="$faults; $1 is not in tests/glibc-systems"
	elif ! dpkg --compare-versions "$glibc" "$2" "$floor"; then
		faults="$faults; $1 has glibc $glibc"
	fi
}
n=0
for system in $(printf '%s\n' "$runs" | sed 's/, /,/g' | tr ' ' '_' | tr ',' ' '); do
	judge "$(printf '%s' "$system" | tr '_' ' ')" ge
	n=$((n + 1))
done
for system in $(printf '%s\n' "$not" | sed 's/ or /,/g; s/, /,/g' | tr ' ' '_' | tr ',' ' '); do
	judge "$(printf '%s' "$system" | tr '_' ' ')" lt
	n=$((n + 1))
done
[ -z "$faults" ] || fail "the README says the packages need glibc $floor: ${faults#; }"
# The one line that this system can vouch for: its own Debian's glibc,
# that of its libc6 (the stock roots try the other release's).
. /etc/os-release 2> /dev/null || true
if [ "${ID:-}" = debian ] && [ -n "${VERSION_ID:-}" ] && command -v dpkg-query > /dev/null 2>&1; then
	own=$(dpkg-query -W -f '${Version}' libc6 2> /dev/null | sed 's/^\([0-9]*\.[0-9]*\).*/\1/')
	said=$(awk -F '\t' -v name="Debian $VERSION_ID" '$1 == name { print $2 }' "$table")
	[ -z "$own" ] || [ "$said" = "$own" ] ||
		fail "tests/glibc-systems gives Debian $VERSION_ID glibc [$said], but its libc6 here is $own"
	echo "glibc-systems: Debian $VERSION_ID's line is this system's libc6, $own"
fi
echo "glibc-systems: the $n systems that the README names agree with glibc $floor"

#!/bin/sh
# The newest entry of each changelog names the project's version and one
# date, with the right weekday; so does in2cm.spec's Version.
#   changelogs.sh VERSION DEBIAN_CHANGELOG RPM_RECIPE  (packaging/in2cm.spec)
set -u
version=$1 debian=$2 rpm=$3 check=changelogs
. "$(dirname "$0")/helpers.sh"
need dpkg-parsechangelog dpkg-dev
export LC_ALL=C TZ=UTC

# dpkg-parsechangelog reads Debian's; it warns of a trailer it cannot
# parse, but not of a weekday that is not the date's.
warnings=$(dpkg-parsechangelog -l "$debian" 2>&1 > /dev/null) || fail "dpkg-parsechangelog failed: $warnings"
[ -z "$warnings" ] || fail "dpkg-parsechangelog says: $warnings"
deb_version=$(dpkg-parsechangelog -l "$debian" -S Version) deb_date=$(dpkg-parsechangelog -l "$debian" -S Date)
[ "$deb_version" = "$version" ] || fail "$debian's newest entry is of version [$deb_version], want $version"
canonical=$(date -d "$deb_date" '+%a, %d %b %Y %H:%M:%S %z' 2> /dev/null) ||
	fail "$debian: [$deb_date] is no date"
[ "$canonical" = "$deb_date" ] || fail "$debian: [$deb_date] is $canonical"

# RPM's is in2cm.spec's %changelog, whose newest entry rpmbuild checks
# no more than for a weekday (and it only warns):
# "* Wed Dec 16 2026 NAME <MAIL> - 1.1.0-1".
spec_version=$(sed -n 's/^Version: *//p' "$rpm")
[ "$spec_version" = "$version" ] || fail "$rpm's Version is [$spec_version], want $version"
head=$(sed -n '/^%changelog$/{n;p;q}' "$rpm")
rpm_version=$(printf '%s\n' "$head" | sed -n 's/^\* .* - \([^-]*\)-[0-9]*$/\1/p')
[ "$rpm_version" = "$version" ] || fail "$rpm's newest entry is [$head], want version $version"
rpm_date=$(printf '%s\n' "$head" | cut -d ' ' -f 2-5)
rpm_day=$(printf '%s\n' "$rpm_date" | cut -d ' ' -f 2-)  # without the weekday
canonical=$(date -d "$rpm_day" '+%a %b %d %Y' 2> /dev/null) || fail "$rpm: [$rpm_date] is no date"
[ "$canonical" = "$rpm_date" ] || fail "$rpm: [$rpm_date] is $canonical"

day=$(date -d "$deb_date" +%F)
[ "$day" = "$(date -d "$rpm_day" +%F)" ] ||
	fail "the newest entries differ in date: $debian [$deb_date], $rpm [$rpm_date]"
echo "ok: both changelogs' newest entries are $version of $day"

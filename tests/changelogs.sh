#!/bin/sh
# The newest entry of each changelog names the project's version and one
# date, with the right weekday.
#   changelogs.sh VERSION DEBIAN_CHANGELOG RPM_CHANGELOG
set -u
version=$1 debian=$2 rpm=$3
fail() { printf 'FAIL changelogs: %s\n' "$*"; exit 1; }
export LC_ALL=C TZ=UTC

# Debian: "in2cm (1.1.0) unstable; ..." and " -- NAME <MAIL>  Wed, 16 Dec 2026 12:00:00 +0000".
head=$(sed -n 1p "$debian")
deb_version=$(printf '%s\n' "$head" | sed -n 's/^in2cm (\([^)]*\)) .*/\1/p')
[ "$deb_version" = "$version" ] || fail "$debian's newest entry is [$head], want version $version"
trailer=$(sed -n '/^ -- /{p;q}' "$debian")
deb_date=$(printf '%s\n' "$trailer" | sed -n 's/^ -- .*>  \(.*\)$/\1/p')
[ -n "$deb_date" ] || fail "$debian's newest entry ends in [$trailer], want ' -- NAME <MAIL>  DATE'"
canonical=$(date -d "$deb_date" '+%a, %d %b %Y %H:%M:%S %z' 2> /dev/null) ||
	fail "$debian: [$deb_date] is no date"
[ "$canonical" = "$deb_date" ] || fail "$debian: [$deb_date] is $canonical"

# RPM: "* Wed Dec 16 2026 NAME <MAIL> - 1.1.0-1".
head=$(sed -n 1p "$rpm")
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

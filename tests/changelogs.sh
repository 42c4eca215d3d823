#!/bin/sh
# The newest entry of each changelog names the project's version and one
# day: CHANGELOG.md's, the upstream one; the Debian recipe's and
# in2cm.spec's, whose entries are their packages' revisions of it (and
# in2cm.spec's Version), with the right weekday.
#   changelogs.sh VERSION CHANGELOG DEBIAN_CHANGELOG RPM_RECIPE
set -u
version=$1 upstream=$2 debian=$3 rpm=$4 check=changelogs
. "$(dirname "$0")/helpers.sh"
need dpkg-parsechangelog dpkg-dev
export LC_ALL=C TZ=UTC

# "## 1.2.0 (2026-12-16)", or between releases "## 1.2.0 (unreleased)":
# a release (release.sh sets IN2CM_RELEASE) gives its day.
head=$(grep -m 1 '^## ' "$upstream")
up_version=$(printf '%s\n' "$head" | sed -n 's/^## \([^ ]*\) ([0-9a-z-]*)$/\1/p')
[ "$up_version" = "$version" ] || fail "$upstream's newest entry is [$head], want version $version"
up_day=$(printf '%s\n' "$head" | sed -n 's/^## [^ ]* (\([0-9a-z-]*\))$/\1/p')
if [ "$up_day" = unreleased ]; then
	[ -z "${IN2CM_RELEASE:-}" ] || fail "$upstream's newest entry is [$head]: a release gives its day, as (YYYY-MM-DD)"
else
	[ "$(date -d "$up_day" +%F 2> /dev/null)" = "$up_day" ] || fail "$upstream: [$up_day] is no day"
fi

# dpkg-parsechangelog reads Debian's; it warns of a trailer it cannot
# parse, but not of a weekday that is not the date's.
warnings=$(dpkg-parsechangelog -l "$debian" 2>&1 > /dev/null) || fail "dpkg-parsechangelog failed: $warnings"
[ -z "$warnings" ] || fail "dpkg-parsechangelog says: $warnings"
deb_version=$(dpkg-parsechangelog -l "$debian" -S Version) deb_date=$(dpkg-parsechangelog -l "$debian" -S Date)
# Signed by the package's Maintainer (or one of its Uploaders): lintian
# takes an entry by another for a non-maintainer upload.
signer=$(dpkg-parsechangelog -l "$debian" -S Maintainer)
control=$(dirname "$debian")/control
if [ -f "$control" ] && ! sed -n 's/^\(Maintainer\|Uploaders\): *//p' "$control" | tr ',' '\n' | sed 's/^ *//' | grep -qxF -- "$signer"; then
	fail "$debian's newest entry is signed by [$signer], not by $control's Maintainer or an Uploader"
fi
# dch's UNRELEASED, which no archive takes: a release names a suite.
if [ -n "${IN2CM_RELEASE:-}" ] && [ "$(dpkg-parsechangelog -l "$debian" -S Distribution)" = UNRELEASED ]; then
	fail "$debian's newest entry is for UNRELEASED: a release names a suite (unstable)"
fi
case $deb_version in
"$version"-[0-9]*) ;;
*) fail "$debian's newest entry is of version [$deb_version], want a Debian revision of $version" ;;
esac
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

if [ "$up_day" = unreleased ]; then
	echo "ok: the three changelogs' newest entries are $version, not yet released"
	exit 0
fi
for day in "$(date -d "$deb_date" +%F):$debian" "$(date -d "$rpm_day" +%F):$rpm"; do
	[ "${day%%:*}" = "$up_day" ] || fail "the newest entries differ in day: $upstream $up_day, ${day#*:} ${day%%:*}"
done
echo "ok: the three changelogs' newest entries are $version of $up_day"

#!/bin/sh
# packaging/debian-releases names each Debian release that Debian still
# supports on DAY (the commit's day), by its VERSION_ID and suite, and
# only releases: Debian's own table of them, distro-info-data's
# debian.csv, says which (released by DAY, and its LTS, else its regular
# support, not ended).  Then debian-release.sh passes on the os-release
# of each of them, as on a machine of that release.
#   debian-supported.sh TABLE DEBIAN_CSV EPOCH WORK_DIR
set -u
table=$1 csv=$2 day=$(date -u -d "@$3" +%F) work=$4/debian-supported check=debian-supported
. "$(dirname "$0")/helpers.sh"
[ -f "$csv" ] || skip "there is no $csv (Debian package distro-info-data)"
uses "$csv"
# version,codename,series,created,release,eol,eol-lts,eol-elts
supported=$(awk -F , -v day="$day" 'NR > 1 && $1 ~ /^[0-9]+$/ && $5 != "" && $5 <= day {
	end = $7 != "" ? $7 : $6
	if (end == "" || end > day) print $1, $3 }' "$csv")
[ -n "$supported" ] || fail "$csv names no Debian release supported on $day"
listed=$(awk '!/^#/ && NF == 2 { print $1, $2 }' "$table")
[ "$(printf '%s\n' "$listed" | sort)" = "$(printf '%s\n' "$supported" | sort)" ] ||
	fail "$table names [$(echo $listed)], but on $day Debian supports [$(echo $supported)] ($csv)"
rm -rf "$work" && mkdir -p "$work" || exit 1
printf '%s\n' "$listed" | while read -r version suite; do
	printf 'ID=debian\nVERSION_ID="%s"\nVERSION_CODENAME=%s\n' "$version" "$suite" > "$work/os-release.$version"
	out=$(sh "$(dirname "$0")/debian-release.sh" "$table" "$work/os-release.$version") ||
		fail "on Debian $version: $out"
done || exit 1
echo "ok: on $day Debian supports $(echo $supported), which $table names, and lint.debian_release passes on each"

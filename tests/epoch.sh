#!/bin/sh
# The time that every stamp of a build takes is its commit's committer
# time, which a rebase or a cherry-pick moves, not its author's: in a
# throwaway repository whose one commit was authored long before it was
# made, the configure step (cmake/epoch.cmake), git archive's
# packaging/commit-time and release.sh's (in2cm_epoch) must each give the
# committer's.  In a source tarball, packaging/commit-time holds its time
# already, and git archive's part is not tried.
#   epoch.sh SOURCE WORK_DIR CMAKE
set -u
source=$1 work=$2/epoch cmake=$3 check=epoch
. "$source/tests/helpers.sh"
. "$source/packaging/package-functions.sh"
need git git
rm -rf "$work" && mkdir -p "$work/repo/packaging" || exit 1
cd "$work/repo" || exit 1
template=$(cat "$source/packaging/commit-time")
case $template in
*[!0-9]*) cp "$source/.gitattributes" . && cp "$source/packaging/commit-time" packaging/ || exit 1 ;;
*) template="" && echo "no time: a source tarball's, tried without git archive" > packaging/commit-time ;;
esac
authored=1700000000 committed=1700086400
git init -q . && git add -A &&
	GIT_AUTHOR_DATE=@$authored GIT_COMMITTER_DATE=@$committed git -c user.name=epoch -c user.email=epoch@in2cm.invalid \
		commit -q --allow-empty -m "authored a day before it was committed" || fail "cannot make the repository"
[ "$(git log -1 --format=%at)" = "$authored" ] && [ "$(git log -1 --format=%ct)" = "$committed" ] ||
	fail "git did not keep the two times apart"
got=$(env -u SOURCE_DATE_EPOCH "$cmake" -DIN2CM_SOURCE="$work/repo" -P "$source/cmake/epoch.cmake" 2>&1) ||
	fail "cmake/epoch.cmake failed: $got"
[ "$got" = "$committed" ] || fail "the configure step takes $got, not the commit's time $committed"
got=$(in2cm_epoch "$work/repo")
[ "$got" = "$committed" ] || fail "in2cm_epoch, which release.sh takes, gives $got, not the commit's time $committed"
if [ -n "$template" ]; then
	got=$(git archive HEAD packaging/commit-time | tar xOf -)
	[ "$got" = "$committed" ] || fail "git archive writes $got into packaging/commit-time, not the commit's time $committed"
	echo "ok: the configure step, release.sh and git archive take the commit's time, not the author's"
else
	echo "ok: the configure step and release.sh take the commit's time, not the author's (a tarball: git archive is not tried)"
fi
# A tree without git, and without git archive's time (copied by hand, say):
# the day of in2cm.spec's newest changelog entry, at midnight UTC, as date
# reads it, said, and the same each time.
mkdir "$work/copy" && cp -r "$source/cmake" "$work/copy/" && mkdir "$work/copy/packaging" &&
	cp "$source/packaging/in2cm.spec" "$work/copy/packaging/" && printf '$Format:%%ct$\n' > "$work/copy/packaging/commit-time" ||
	fail "cannot copy the tree"
day=$(sed -n 's/^\* [A-Z][a-z][a-z] \([A-Z][a-z][a-z] [0-9]* [0-9]*\) .*/\1/p' "$source/packaging/in2cm.spec" | head -n 1)
want=$(TZ=UTC date -d "$day" +%s) || fail "the changelog's newest day [$day] is no date"
for time in first second; do
	got=$(cd / && env -u SOURCE_DATE_EPOCH GIT_CEILING_DIRECTORIES="$work" "$cmake" -DIN2CM_SOURCE="$work/copy" \
		-P "$source/cmake/epoch.cmake" 2>&1) || fail "outside git, cmake/epoch.cmake failed: $got"
	case $got in
	*"packaging/in2cm.spec's newest changelog day"*"
$want") ;;
	*) fail "outside git, the $time time, cmake/epoch.cmake says [$got], want the changelog's day $day, $want, said" ;;
	esac
done
echo "ok: outside git, the time stamps take the changelog's newest day, $day, and say so"
# The day's arithmetic, held to date's over the days where a calendar's
# sums go wrong: each month's first and last, February 28 and 29, March
# 1, the year's ends, in leap years (2000, 2024), a century that is
# none (2100) and common years; and in a caller's German locale, whose
# git would speak German.
n=0
for year in 2000 2024 2026 2027 2100; do
	for month in 01 02 03 04 05 06 07 08 09 10 11 12; do
		last=$(TZ=UTC date -d "$year-$month-01 +1 month -1 day" +%d)
		for d in 01 28 $last; do
			[ "$d" -le "$last" ] || continue
			line=$(TZ=UTC LC_ALL=C date -d "$year-$month-$d" '+* %a %b %d %Y maintainers <m@in2cm.invalid> - 1.0-1')
			printf '%%changelog\n%s\n' "$line" > "$work/copy/packaging/in2cm.spec"
			want=$(TZ=UTC date -d "$year-$month-$d" +%s)
			got=$(cd / && env -u SOURCE_DATE_EPOCH LC_ALL=de_DE.UTF-8 LANGUAGE=de GIT_CEILING_DIRECTORIES="$work" \
				"$cmake" -DIN2CM_SOURCE="$work/copy" -P "$source/cmake/epoch.cmake" 2>&1 | tail -n 1)
			[ "$got" = "$want" ] || fail "for the changelog day $year-$month-$d cmake/epoch.cmake gives [$got], date $want"
			n=$((n + 1))
		done
	done
done
echo "ok: the changelog day's time is date's on $n days, in a German locale"

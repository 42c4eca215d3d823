#!/bin/bash
# packaging/release.sh runs twice on a tag that this makes in a throwaway
# clone: once in the work folder, on its file system; once from another
# clone with SOURCE_DATE_EPOCH unset, in another time zone, with umask 077,
# another locale and, in a UTS namespace of its own, another host name, as
# the user nobody, on a tmpfs of its own in a folder that every user can
# enter.  The two must write the same files, byte for byte, and the
# release must refuse what it must refuse (packaging/release-is-tested.sh
# then compares its packages with those that the workflows tested in this
# tree).  A clone owned by nobody, which git refuses to read, must not
# build.  Another build sets SOURCE_DATE_EPOCH to a time unlike the
# commit's, and every time stamp in its packages must be that time.  The
# release's source tarball must hold every file of the tag.
# Then Debian's reprotest builds them once more, varying the clock too
# (with faketime), the host name and what else it can vary here, and
# compares them with the release's.
#   packaging/reproduce.sh [WORK_DIR]        (default build/reproduce)
# Exits 1 when two builds differ or a stamp is wrong, 77 when reprotest
# (Debian packages reprotest and faketime) or unshare (util-linux) cannot
# run and all else is the same.  Where two files differ, diffoscope (a
# Debian package) shows why.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$top/build/reproduce}
rm -rf "$work"
# Closed to other users, as a checkout under /root is: the build as nobody
# must not need to enter it.
mkdir -p "$work" && chmod 700 "$work"
. "$top/packaging/package-functions.sh"
version=$(in2cm_version "$top")

outputs=()
for kind in $in2cm_kinds; do outputs+=("$(in2cm_artefact "$kind" "$version")"); done
outputs+=(build/windows/in2cm.exe)
# Run in each clone: every package, built without its tests.
commands=". ./packaging/package-functions.sh && in2cm_build_packages"

# The build first says what it sees, which must be what was asked for: a
# locale that is not installed, say, would leave it in C's with no more
# than a warning in its log.
probe='echo "build sees: umask $(umask), zone $(date +%Z), host $(hostname), user $(id -un), locale $LC_ALL$(locale 2>&1 > /dev/null | head -n 1)"'
# build COMMAND DIR UMASK TZ LANG [EPOCH [HOST]]: runs COMMAND in a clone
# of this tree, or of the tag (with $clone set to its options) in DIR.
# EPOCH "" leaves SOURCE_DATE_EPOCH unset; with HOST, the host name the
# build sees, it also runs as nobody, with a home of its own.
build() {
	local command=$1
	shift
	local dir=$1 epoch=${5:-} host=${6:-}
	local run=(env -u SOURCE_DATE_EPOCH ${host:+-u IN2CM_USES_LOG} ${epoch:+SOURCE_DATE_EPOCH=$epoch} TZ="$3" LC_ALL="$4" sh -c "$probe && $command")
	(umask "$2" && git -c advice.detachedHead=false clone -q --no-local ${clone:-"$top"} "$dir")
	if [ -n "$host" ]; then
		mkdir "$dir.home" && chown -R nobody:nogroup "$dir" "$dir.home"
		run=(unshare --uts sh -c 'hostname "$0" && exec "$@"' "$host"
			setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$dir.home" "${run[@]}")
	fi
	echo "reproduce: building in $dir (umask $2, TZ=$3, LC_ALL=$4${epoch:+, SOURCE_DATE_EPOCH=$epoch}${host:+, host $host, user nobody})"
	local log=$work/$(basename "$dir").log
	(cd "$dir" && umask "$2" && "${run[@]}") > "$log" 2>&1 ||
		{ cat "$log"; echo "reproduce: building failed"; exit 1; }
	local want seen
	want="build sees: umask $(printf '%04o' "0$2"), zone $(TZ=$3 date +%Z), host ${host:-$(hostname)}, user ${host:+nobody}$([ -n "$host" ] || id -un), locale $4"
	seen=$(grep -m 1 '^build sees: ' "$log")
	[ "$seen" = "$want" ] || { echo "FAIL reproduce: [$seen], want [$want]"; exit 1; }
}

# Another host name needs a UTS namespace, and another user, both root.
host=in2cm-second-build
if ! unshare --uts true 2> /dev/null || ! setpriv --reuid=nobody true 2> /dev/null; then
	echo "reproduce: unshare --uts or setpriv cannot run here: the second build keeps this host name and user"
	host="" skipped="unshare --uts or setpriv cannot run here (root and Debian package util-linux)"
fi

# A locale that is not installed would leave the second build in C's.
# (Not grep -q: leaving at the first match, it can end locale -a with
# SIGPIPE, which pipefail takes for a failure; so it did once in CI.)
locale -a | grep -x 'fr_FR\.utf8' > /dev/null ||
	{ echo "FAIL reproduce: the locale fr_FR.UTF-8 is not installed (Debian package locales-all)"; exit 1; }
# What it uses of the system, for CI's list of each job's packages.
. "$top/tests/helpers.sh"
uses /usr/lib/locale/fr_FR.utf8/LC_CTYPE "$(command -v unshare)" "$(command -v setpriv)"
passed=0 failed=0

# The release from a tag.  The second runs on a tmpfs of its own, mounted
# in /tmp, which every user can enter: nobody could not build in a work
# folder under /root, and the first release's file system (ext4, say) is
# not the tmpfs.  release.sh builds in a folder of TMPDIR's, which for the
# first is the work folder and for the second the tmpfs, and says on what
# it builds.  Its folder is copied out for the comparisons below.
git clone -q --no-local "$top" "$work/tagged"
git -C "$work/tagged" tag -f "v$version" > /dev/null
mkdir "$work/tmp-a"
(cd "$work/tagged" && umask 022 && TZ=UTC TMPDIR="$work/tmp-a" IN2CM_RELEASE_TRIAL=1 packaging/release.sh "$work/dist-a") > "$work/release-a.log" 2>&1 ||
	{ tail -n 20 "$work/release-a.log"; echo "FAIL release: it failed"; exit 1; }
second=$work/tagged-again tmp_b=$work/tmp-b varied=""
if [ -n "$host" ] && mnt=$(mktemp -d /tmp/in2cm-reproduce.XXXXXX) && mount -t tmpfs -o mode=0755 tmpfs "$mnt"; then
	trap 'umount "$mnt" && rmdir "$mnt"' EXIT
	second=$mnt/tagged-again tmp_b=$mnt/tmp
	if [ "$(stat -f -c %T "$mnt")" != "$(stat -f -c %T "$work")" ]; then
		varied=1
	else
		skipped="the work folder is on a tmpfs too: the file system is not varied"
	fi
else
	skipped="no tmpfs can be mounted here (root): the file system is not varied"
fi
mkdir "$tmp_b"
[ -z "$host" ] || chown nobody:nogroup "$tmp_b"
clone="--branch v$version $work/tagged" build "TMPDIR='$tmp_b' IN2CM_RELEASE_TRIAL=1 packaging/release.sh '$second/dist'" "$second" 077 \
	Asia/Tokyo fr_FR.UTF-8 "" "$host"
cp -R "$second/dist" "$work/dist-b"
on() { sed -n 's/^release: building .*, on \(.*\), at SOURCE_DATE_EPOCH=.*/\1/p' "$1"; }
fs_a=$(on "$work/release-a.log") fs_b=$(on "$work/$(basename "$second").log")
echo "reproduce: the first release built on ${fs_a:-?}, the second on ${fs_b:-?}"
if [ -z "$fs_a" ] || [ -z "$fs_b" ] || { [ -n "$varied" ] && [ "$fs_a" = "$fs_b" ]; }; then
	echo "FAIL release: the two releases did not build on two file systems, or did not say on which"
	exit 1
fi

# A checkout owned by another user, which git refuses to read: the build
# must stop and say so, not take a time of its own for the packages.
owned=$work/owned-clone
if [ -n "$host" ] && git clone -q --no-local "$top" "$owned" && chown -R nobody:nogroup "$owned"; then
	if (cd "$owned" && env -u SOURCE_DATE_EPOCH cmake --preset package -DBUILD_TESTING=OFF) > "$work/owned.log" 2>&1; then
		echo "FAIL owner: a checkout owned by nobody, which git refuses, built"
		failed=$((failed + 1))
	elif grep -q 'dubious ownership' "$work/owned.log" && grep -q 'in2cm: the time of the last commit' "$work/owned.log"; then
		echo "refused a checkout owned by nobody, as git refuses it: $(grep -m 1 'dubious ownership' "$work/owned.log")"
		passed=$((passed + 1))
	else
		cat "$work/owned.log"
		echo "FAIL owner: a checkout owned by nobody failed to build, but not for want of the commit's time"
		failed=$((failed + 1))
	fi
fi

# Every time stamp from SOURCE_DATE_EPOCH: an even number of seconds, as a
# zip's times go in steps of two.
epoch=1234567890
build "$commands" "$work/epoch" 022 Asia/Tokyo C.UTF-8 "$epoch"
if (cd "$work/epoch" && python3 "$top/packaging/check-timestamps.py" "$epoch" "${outputs[@]}"); then
	echo "same time stamps: every one is SOURCE_DATE_EPOCH=$epoch"
	passed=$((passed + 1))
else
	echo "FAIL time stamps: not every one is SOURCE_DATE_EPOCH=$epoch"
	failed=$((failed + 1))
fi

# The two releases, the same.  Then the release refuses a tree whose
# changelog names a wrong weekday, and a commit without its tag.
# Without an address to download from, no manifests, in one line.
if [ "$(grep -c '^release: IN2CM_RELEASE_URL and IN2CM_PROJECT_URL are not set: no winget or scoop manifests' "$work/release-a.log")" -ne 1 ] ||
	ls "$work/dist-a" | grep 'json\|yaml' > /dev/null; then
	echo "FAIL release: without IN2CM_RELEASE_URL it wrote manifests, or did not say so in one line"
	failed=$((failed + 1))
fi
if [ -f "$work/dist-a/SHA256SUMS" ] && cmp -s "$work/dist-a/SHA256SUMS" "$work/dist-b/SHA256SUMS"; then
	echo "same SHA256SUMS from two releases of v$version: $(wc -l < "$work/dist-a/SHA256SUMS") files"
	passed=$((passed + 1))
else
	echo "FAIL release: the two releases of v$version differ, or one failed"
	diff "$work/dist-a/BUILDINFO" "$work/dist-b/BUILDINFO" | head -n 20 || true
	failed=$((failed + 1))
fi

# Each package of one against the other's, to name the one that differs.
for kind in $in2cm_kinds; do
	artefact=$(basename "$(in2cm_artefact "$kind" "$version")")
	if [ ! -f "$work/dist-b/$artefact" ] || [ ! -f "$work/dist-a/$artefact" ]; then
		echo "FAIL $artefact: not built"
		failed=$((failed + 1))
	elif cmp -s "$work/dist-b/$artefact" "$work/dist-a/$artefact"; then
		echo "same $artefact $(sha256sum < "$work/dist-a/$artefact" | cut -c1-16)"
		passed=$((passed + 1))
	else
		echo "FAIL $artefact differs: diffoscope $work/dist-a/$artefact $work/dist-b/$artefact"
		failed=$((failed + 1))
	fi
done

# The source tarball holds every file of the tag.  That its tree passes
# its tests where no git repository is, built as Debian and RPM build it,
# is the package workflow's to find (packaging/linux-packages.sh); that it
# builds the very packages of
# the release outside git, check-release.sh's, from the tarball of a
# signed release, in tests/signing.sh.
tarball=$work/dist-a/in2cm-$version.tar.gz
tagged_files=$(git -C "$work/tagged" ls-tree -r --name-only "v$version" | sort)
archived=$(tar tzf "$tarball" 2> /dev/null | sed -n "s|^in2cm-$version/\(.*[^/]\)\$|\1|p" | sort)
if [ "$archived" != "$tagged_files" ]; then
	echo "FAIL source tarball: it lacks [$(comm -23 <(echo "$tagged_files") <(echo "$archived") | tr '\n' ' ')]," \
		"and holds what the tag does not [$(comm -13 <(echo "$tagged_files") <(echo "$archived") | tr '\n' ' ')]"
	failed=$((failed + 1))
else
	echo "the source tarball holds the tag's $(echo "$archived" | wc -l) files"
	passed=$((passed + 1))
fi
# refused WHAT PATTERN [TRIAL]: release.sh, as a trial of the tree as it
# stands unless TRIAL is "", refuses, saying PATTERN.
refused() {
	if (cd "$work/tagged" && IN2CM_RELEASE_TRIAL=${3-1} packaging/release.sh "$work/dist-refused") > "$work/refused.log" 2>&1; then
		echo "FAIL release: it did not refuse $1"
		failed=$((failed + 1))
	elif grep -q "$2" "$work/refused.log"; then
		echo "refused $1: $(tail -n 1 "$work/refused.log")"
		passed=$((passed + 1))
	else
		echo "FAIL release: refusing $1 it said $(tail -n 1 "$work/refused.log"), want [$2]"
		failed=$((failed + 1))
	fi
}
weekday=$(sed -n '/^%changelog$/{n;s/^\* \([A-Z][a-z][a-z]\) .*/\1/p;q}' "$top/packaging/in2cm.spec")
wrong=Mon
[ "$weekday" != Mon ] || wrong=Tue
if (cd "$work/tagged" && sed -i "/^%changelog\$/{n;s/^\* $weekday /* $wrong /}" packaging/in2cm.spec &&
	git -c user.name=reproduce -c user.email=reproduce@in2cm.invalid commit -q -a -m "a wrong weekday" &&
	git tag -f "v$version" > /dev/null); then
	refused "a changelog with a wrong weekday" "in2cm.spec: \[$wrong .*\] is $weekday "
else
	echo "FAIL release: cannot make a commit whose in2cm.spec's changelog says $wrong for $weekday"
	failed=$((failed + 1))
fi
if grep -qx "## $version (unreleased)" "$top/CHANGELOG.md"; then
	refused "a version not yet released, but as a trial" "a release gives its day" ""
fi
(cd "$work/tagged" && git tag -d "v$version" > /dev/null)
refused "a commit without its tag" "does not carry the tag"

# reprotest copies the clone and builds it with the clock moved by
# faketime, another time zone, umask, locale, environment, PATH, home and
# host name (in a user namespace, where one can be made), and compares what it built with the
# release's packages, laid out as its own control build would be (so it
# builds once, not twice).  Another user it could take only with sudo: the
# second release above is built as nobody.  It builds without the tests:
# faketime's preloaded library opens files of its own and upsets tmux, so
# they fail under it for reasons not theirs.
if command -v reprotest > /dev/null 2>&1 && command -v faketime > /dev/null 2>&1; then
	uses "$(command -v reprotest)" "$(command -v faketime)" "$(command -v diffoscope)"
	git clone -q --no-local "$top" "$work/reprotest"
	control=$work/reprotest-control/source-root
	for kind in $in2cm_kinds; do
		artefact=$(in2cm_artefact "$kind" "$version")
		mkdir -p "$control/$(dirname "$artefact")" && cp "$work/dist-a/$(basename "$artefact")" "$control/$artefact"
	done
	python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
		"$work/dist-a/$(basename "$(in2cm_artefact zip "$version")")" "in2cm-$version-win64/in2cm.exe" \
		> "$control/build/windows/in2cm.exe"
	# Its host name wants a user namespace, which a chroot may not make.
	vary=""
	unshare -r --uts true 2> /dev/null ||
		{ vary=-domain_host,; echo "reproduce: unshare -r --uts cannot run here: reprotest keeps the host name"; }
	if (cd "$work/reprotest" && env -u SOURCE_DATE_EPOCH reprotest --min-cpus=1 \
		--vary=$vary-user_group,-fileordering,-kernel,-num_cpus,-build_path \
		--control-build "$work/reprotest-control" "$probe && $commands" "${outputs[*]}") > "$work/reprotest.log" 2>&1; then
		echo "same under reprotest: ${outputs[*]}; its $(grep '^build sees: ' "$work/reprotest.log" | tail -n 1)"
		passed=$((passed + 1))
	else
		tail -n 40 "$work/reprotest.log"
		echo "FAIL reprotest: see $work/reprotest.log"
		failed=$((failed + 1))
	fi
	reprotest=ran
fi
echo "reproduce: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || exit 1
[ -n "${reprotest:-}" ] || skipped="reprotest is not installed (Debian packages reprotest and faketime)"
[ -z "${skipped:-}" ] || { echo "SKIP: $skipped"; exit 77; }

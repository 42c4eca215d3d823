#!/bin/bash
# Makes the release of the tagged commit at HEAD, from a fresh clone of its
# tag, into dist/VERSION/: the .deb, the .rpm, the portable .tar.gz, the
# .zip, the .msi and the source tarball, the SPDX document of the source
# (reuse spdx), BUILDINFO (what built them), and SHA256SUMS.
#   packaging/release.sh [DIST_DIR]          (default dist/VERSION)
# With IN2CM_RELEASE_URL, the http or https address where the folder's
# files will be published, which names the version (.../v1.2.0, say), and
# IN2CM_PROJECT_URL, the project's home page, the winget manifests of the
# MSI and the scoop manifest of the zip too.
# With IN2CM_GPG_KEY (a key id or fingerprint in the keyring, whose public
# key the tree's KEYS holds), SHA256SUMS and the source tarball get
# detached signatures, SHA256SUMS.asc and in2cm-VERSION.tar.gz.asc; with
# IN2CM_SIGN_CERT and IN2CM_SIGN_KEY (PEM files), in2cm.exe and the MSI
# are signed as they are built; one of the two without the other is
# refused.  Refuses, naming the mismatch, unless the
# tree is clean, HEAD carries the tag vVERSION, the changelogs' newest
# entries (CHANGELOG.md's, and the revisions of packaging/debian/changelog
# and packaging/in2cm.spec, whose Version too) name VERSION and one day
# (but for a trial, with IN2CM_RELEASE_TRIAL=1, of a version whose
# CHANGELOG.md entry is still unreleased), and the manual page's date is not after the tagged commit's.  Every
# time stamp is the tagged commit's, so that the same tag gives the same
# bytes anywhere; the build runs in the caller's locale.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
. packaging/package-functions.sh
. packaging/brought.sh
refuse() { echo "release: $*" >&2; exit 1; }
had_lc_all=${LC_ALL+yes} caller_lc_all=${LC_ALL-}
export LC_ALL=C

# Every package that the build needs, named at once, before anything
# else can fail for want of one: those of the lines of .ci/packages that
# HACKING names, which CI's signing job, the one that releases, holds to
# what the release uses.
lacking=$(in2cm_lacking . signing | tr '\n' ' ')
[ -z "$lacking" ] || refuse "these Debian packages are not installed: ${lacking% };" \
	"install them with: sudo apt-get install --no-install-recommends ${lacking% }"
version=$(in2cm_version .)
[ -n "$version" ] || refuse "no Version: in packaging/in2cm.spec"
for var in IN2CM_RELEASE_URL IN2CM_PROJECT_URL; do
	case ${!var:-https://} in
	https://* | http://*) ;;
	*) refuse "$var is not an http or https address: ${!var}" ;;
	esac
done
[ "${IN2CM_RELEASE_URL:+set}" = "${IN2CM_PROJECT_URL:+set}" ] ||
	refuse "IN2CM_RELEASE_URL and IN2CM_PROJECT_URL go together: one is set, the other not"
case ${IN2CM_RELEASE_URL:-$version} in
*"$version"*) ;;
*) refuse "IN2CM_RELEASE_URL does not name the version $version: $IN2CM_RELEASE_URL" ;;
esac
tag=v$version
dist=${1:-$top/dist/$version}

[ -z "$(git status --porcelain)" ] || refuse "the working tree is not clean: $(git status --porcelain | head -n 3 | tr '\n' ' ')"
git tag --points-at HEAD | grep -x "$tag" > /dev/null || refuse "HEAD does not carry the tag $tag"
# A trial of the tree as it stands (reproduce.sh's, signing.sh's, with
# IN2CM_RELEASE_TRIAL=1) may be of a version not yet released, whose
# CHANGELOG.md entry has no day; a release gives it.
release_day=1
[ -z "${IN2CM_RELEASE_TRIAL:-}" ] || release_day=""
changelogs=$(IN2CM_RELEASE=$release_day sh tests/changelogs.sh "$version" CHANGELOG.md packaging/debian/changelog packaging/in2cm.spec) ||
	refuse "$changelogs"
# The page's date is that of its own last change, which may be older
# than the tagged commit, but not newer: a change to the page between two
# releases dates it then, whatever day the changelogs give the release.
page_date=$(sed -n 's/^\.Dd //p' man/in2cm.1)
page_day=$(date -u -d "$page_date" +%F 2> /dev/null) || refuse "man/in2cm.1's .Dd [$page_date] is no date"
[ "$(date -u -d "$page_day" +'%B %-d, %Y')" = "$page_date" ] || refuse "man/in2cm.1's .Dd [$page_date] is not written as mdoc writes a date"
commit_day=$(date -u -d "@$(in2cm_epoch .)" +%F)
[ "$page_day" \< "$commit_day" ] || [ "$page_day" = "$commit_day" ] ||
	refuse "man/in2cm.1 has .Dd $page_date, after the tagged commit's day, $(date -u -d "$commit_day" '+%B %-d, %Y')"

# A signature that users can check with KEYS alone.
if [ -n "${IN2CM_GPG_KEY:-}" ]; then
	signer=$(gpg --batch --with-colons --list-keys "$IN2CM_GPG_KEY" 2> /dev/null | awk -F: '/^fpr/ && !n++ { print $10 }')
	[ -n "$signer" ] || refuse "IN2CM_GPG_KEY names no key in the keyring: $IN2CM_GPG_KEY"
	gpg --batch --with-colons --import-options show-only --import KEYS 2> /dev/null | grep "^fpr:*:$signer:" > /dev/null ||
		refuse "the key $signer is not in KEYS: add it there (its header says how) and commit"
fi

# The build runs in a clone: the keys' paths must hold from there.
[ "${IN2CM_SIGN_CERT:+set}" = "${IN2CM_SIGN_KEY:+set}" ] ||
	refuse "IN2CM_SIGN_CERT and IN2CM_SIGN_KEY go together: one is set, the other not"
for var in IN2CM_SIGN_CERT IN2CM_SIGN_KEY; do
	if [ -n "${!var:-}" ]; then
		[ -f "${!var}" ] || refuse "$var names no file: ${!var}"
		export "$var=$(realpath "${!var}")"
	fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -c advice.detachedHead=false clone -q --no-local --branch "$tag" "$top" "$work/in2cm"
epoch=$(in2cm_epoch "$work/in2cm")
echo "release: building $tag in $work/in2cm, on $(stat -f -c %T "$work"), at SOURCE_DATE_EPOCH=$epoch"
# What the builds say they used (in2cm_uses, uses), for BUILDINFO.
(
	cd "$work/in2cm"
	export SOURCE_DATE_EPOCH=$epoch IN2CM_USES_LOG=$work/uses.log
	if [ -n "$had_lc_all" ]; then export LC_ALL=$caller_lc_all; else unset LC_ALL; fi
	in2cm_build_packages
) > "$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; refuse "building $tag failed"; }

rm -rf "$dist"
mkdir -p "$dist"
for kind in $in2cm_kinds; do
	cp "$work/in2cm/$(in2cm_artefact "$kind" "$version")" "$dist"/
done
# 644 and 755, whatever git's default umask (002) or the caller's is.
git -C "$work/in2cm" -c tar.umask=022 archive --format=tar --prefix="in2cm-$version/" "$tag" | gzip -9n > "$dist/in2cm-$version.tar.gz"
mkdir "$work/spdx" && tar xzf "$dist/in2cm-$version.tar.gz" -C "$work/spdx" &&
	in2cm_spdx "$work/spdx/in2cm-$version" "$dist/in2cm-$version.spdx" || refuse "cannot write the SPDX document (reuse)"
# What built it, as Debian's .buildinfo records it: the packages whose
# files the builds said they used (the compiler, the linker, CMake and
# Ninja, the packagers, the signer...), with what they depend on (the C
# and C++ libraries' headers among them) and the essential packages, each
# at its installed version here, and nothing that was not installed or
# that other work installed beside them (installed-closure.py).
tools=$(in2cm_owners "$work/uses.log" | cut -d ' ' -f 1 | tr ',' '\n' | sort -u)
[ -n "$tools" ] || refuse "the builds said that they used nothing ($work/uses.log): BUILDINFO cannot say what built them"
tools=$(python3 packaging/installed-closure.py $tools) || refuse "cannot list what built the release"
{
	echo "Format: 1.0"
	echo "Source: in2cm"
	echo "Version: $version"
	echo "Commit: $(git -C "$work/in2cm" rev-parse HEAD)"
	echo "Source-Date-Epoch: $epoch"
	echo "Build-Architecture: $(dpkg --print-architecture)"
	echo "Build-Origin: $(sed -n 's/^PRETTY_NAME="\(.*\)"$/\1/p' /etc/os-release)"
	echo "Installed-Build-Depends:"
	printf '%s\n' "$tools" | sed 's/^/ /'
	# What each artefact holds of others' code, as Debian's Built-Using
	# field says it: the source packages, from what the linker took.  The
	# .deb and the .rpm link the C library dynamically.
	echo "Built-Using:"
	for kind in tgz zip msi; do
		echo " $(basename "$(in2cm_artefact "$kind" "$version")"): $(cat "$work/in2cm/$(dirname "$(in2cm_artefact "$kind" "$version")")/built-using.txt")"
	done
} > "$dist/BUILDINFO"
manifests=""
if [ -n "${IN2CM_RELEASE_URL:-}" ]; then
	python3 packaging/manifests.py "$dist" "$IN2CM_RELEASE_URL" "$IN2CM_PROJECT_URL" \
		"$dist/$(basename "$(in2cm_artefact msi "$version")")" "$dist/$(basename "$(in2cm_artefact zip "$version")")" \
		"$dist/$(basename "$(in2cm_artefact rpm "$version")")" || refuse "cannot write the manifests"
	manifests=$in2cm_manifests
else
	echo "release: IN2CM_RELEASE_URL and IN2CM_PROJECT_URL are not set: no winget or scoop manifests are written"
fi
(cd "$dist" && sha256sum -- * > SHA256SUMS)

if [ -n "${IN2CM_GPG_KEY:-}" ]; then
	for signature in $(in2cm_signatures "$version"); do
		gpg --batch --yes --local-user "$IN2CM_GPG_KEY" --armor --detach-sign --output "$dist/$signature" "$dist/${signature%.asc}"
		gpg --batch --verify "$dist/$signature" "$dist/${signature%.asc}" 2> /dev/null || refuse "$signature does not verify"
	done
else
	echo "release: IN2CM_GPG_KEY is not set: SHA256SUMS is not signed"
fi
[ -n "${IN2CM_SIGN_CERT:-}" ] || echo "release: IN2CM_SIGN_CERT is not set: in2cm.exe and the MSI are not signed"
# Every file of the folder readable by all and written by its owner, as
# dpkg-buildpackage leaves the .deb, whatever the caller's umask.
chmod 644 "$dist"/*
# The folder holds each artefact and the source, and SHA256SUMS names every
# file in it but itself and its signature.
want=$(in2cm_release_files "$version" "$manifests" | sort)
listed=$(sed 's/^[0-9a-f]\{64\} [ *]//' "$dist/SHA256SUMS" | sort)
present=$(cd "$dist" && ls -A | grep -vxF -e SHA256SUMS $(printf -- '-e %s ' $(in2cm_signatures "$version")) | sort)
[ "$present" = "$want" ] || refuse "$dist holds [$(echo $present)], want [$(echo $want)]"
[ "$listed" = "$want" ] || refuse "SHA256SUMS lists [$(echo $listed)], want [$(echo $want)]"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || refuse "the checksums do not match"
ls -l "$dist"
echo "release: $tag in $dist"

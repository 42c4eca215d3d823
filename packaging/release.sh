#!/bin/bash
# Makes the release of the tagged commit at HEAD, from a fresh clone of its
# tag, into dist/VERSION/: the .deb, the .rpm, the portable .tar.gz, the
# .zip, the .msi and the source tarball, with SHA256SUMS.
#   packaging/release.sh [DIST_DIR]          (default dist/VERSION)
# With IN2CM_GPG_KEY (a key id or fingerprint in the keyring), SHA256SUMS
# gets a detached signature, SHA256SUMS.asc; with IN2CM_SIGN_CERT and
# IN2CM_SIGN_KEY (PEM files), in2cm.exe and the MSI are signed as they are
# built.  Refuses, naming the mismatch, unless the tree is clean, HEAD
# carries the tag vVERSION, both changelogs' newest entries name VERSION
# and one date, and the manual page's date and the copyright years agree
# with it.  Every time stamp is the tagged commit's, so that the same tag
# gives the same bytes anywhere.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
refuse() { echo "release: $*" >&2; exit 1; }
export LC_ALL=C

version=$(sed -n 's/^project(in2cm VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || refuse "no project(in2cm VERSION ...) in CMakeLists.txt"
tag=v$version
dist=${1:-$top/dist/$version}

[ -z "$(git status --porcelain)" ] || refuse "the working tree is not clean: $(git status --porcelain | head -n 3 | tr '\n' ' ')"
git tag --points-at HEAD | grep -qx "$tag" || refuse "HEAD does not carry the tag $tag"
changelogs=$(sh tests/changelogs.sh "$version" packaging/changelog packaging/rpm-changelog) ||
	refuse "$changelogs"
date=$(sed -n '/^ -- /{s/^ -- .*>  //p;q}' packaging/changelog)
dd=$(date -u -d "$date" '+%B %-d, %Y')
year=$(date -u -d "$date" +%Y)
page_date=$(sed -n 's/^\.Dd //p' man/in2cm.1)
[ "$page_date" = "$dd" ] || refuse "man/in2cm.1 has .Dd $page_date, the changelogs $dd"
for file in LICENSE packaging/copyright windows/in2cm.rc.in tests/pe.py; do
	grep -q "Copyright.* $year " "$file" || refuse "$file names no copyright year $year"
done

# The build runs in a clone: the keys' paths must hold from there.
for var in IN2CM_SIGN_CERT IN2CM_SIGN_KEY; do
	if [ -n "${!var:-}" ]; then
		[ -f "${!var}" ] || refuse "$var names no file: ${!var}"
		export "$var=$(realpath "${!var}")"
	fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-local --branch "$tag" "$top" "$work/in2cm"
epoch=$(git -C "$work/in2cm" log -1 --format=%ct)
echo "release: building $tag in $work/in2cm at SOURCE_DATE_EPOCH=$epoch"
(
	cd "$work/in2cm"
	export SOURCE_DATE_EPOCH=$epoch
	for preset in package portable windows; do
		cmake --preset "$preset" -DBUILD_TESTING=OFF && cmake --build --preset "$preset" && cpack --preset "$preset"
	done
) > "$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; refuse "building $tag failed"; }

rm -rf "$dist"
mkdir -p "$dist"
b=$work/in2cm/build
cp "$b"/package/in2cm_"$version"_amd64.deb "$b"/package/in2cm-"$version"-1.x86_64.rpm \
	"$b"/portable/in2cm-"$version"-linux-x86_64.tar.gz "$b"/windows/in2cm-"$version"-win64.zip \
	"$b"/windows/in2cm-"$version"-x64.msi "$dist"/
git -C "$work/in2cm" archive --format=tar --prefix="in2cm-$version/" "$tag" | gzip -9n > "$dist/in2cm-$version.tar.gz"
(cd "$dist" && sha256sum -- * > SHA256SUMS)

if [ -n "${IN2CM_GPG_KEY:-}" ]; then
	gpg --batch --yes --local-user "$IN2CM_GPG_KEY" --armor --detach-sign --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
	gpg --batch --verify "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS" 2> /dev/null || refuse "SHA256SUMS.asc does not verify"
else
	echo "release: IN2CM_GPG_KEY is not set: SHA256SUMS is not signed"
fi
[ -n "${IN2CM_SIGN_CERT:-}" ] || echo "release: IN2CM_SIGN_CERT is not set: in2cm.exe and the MSI are not signed"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || refuse "the checksums do not match"
ls -l "$dist"
echo "release: $tag in $dist"

#!/bin/bash
# Checks a published release folder by rebuilding it from its own source
# tarball, with nothing but the folder: no git, no network, no key.
#   packaging/check-release.sh DIR [KEYRING]
# Wants the folder to hold what a release holds, each file listed in
# SHA256SUMS and matching it; with KEYRING (OpenPGP public keys, binary or
# armored, as the project's KEYS file), SHA256SUMS.asc and the source
# tarball's in2cm-VERSION.tar.gz.asc must be there, each a good signature
# by one of them (gpgv).  Then unpacks the source tarball in
# a folder of its own, takes the Authenticode signatures out of the
# published in2cm.exe (in the .zip) and .msi, rebuilds every package with
# the exe's signature attached instead of made, attaches the MSI's, and
# compares each artefact: one line each, "same" or "differs" (diffoscope,
# where installed, says how).  A signature must also be one of the bytes it
# is attached to.  The winget and scoop manifests, where there are any,
# are written again from the rebuilt packages and compared too.  First,
# each tool that BUILDINFO names at another version than here is named.
# The verdict names each check that failed: the folder's files, the sums,
# the signature, the SPDX document, the rebuild, the
# manifests.
# A release that BUILDINFO says was built on another Debian release than
# this one is rebuilt where it was built: in a root of that release, which
# mmdebstrap makes (as root, or as a user where it can make a user
# namespace) from Debian's archive, with the packages that the check needs
# as that archive has them now, and nothing kept.
# Exits 0 only when every check holds, 1 when one fails, 2 when it cannot
# check here (usage, a tool missing, a rebuild that did not run), saying
# what to do instead.  Every run ends in a verdict line.
set -uo pipefail
usage="usage: check-release.sh DIR [KEYRING]"
case ${1:-} in
-h | --help) echo "$usage"; exit 0 ;;
"" | -*) echo "$usage" >&2; exit 2 ;;
esac
[ $# -le 2 ] || { echo "$usage" >&2; exit 2; }
what="the release in $1"
# cannot WHY [INSTEAD]: the verdict of a check that could not be made here.
cannot() {
	echo "check-release: $what could not be checked here: $1${2:+; instead, $2}"
	exit 2
}
[ -d "$1" ] || cannot "there is no folder $1"
[ -z "${2:-}" ] || [ -f "$2" ] || cannot "there is no keyring $2"
dir=$(realpath "$1") keyring=${2:+$(realpath "$2")}
failed="" stage="the folder's files"
# bad MESSAGE: says it, and that the check at hand failed.
bad() {
	echo "$*"
	case " $failed," in *" $stage,"*) ;; *) failed="${failed:+$failed,} $stage" ;; esac
}

tarball=$(cd "$dir" && ls in2cm-*.tar.gz 2> /dev/null | grep -v -- '-linux-' | head -n 1)
[ -n "$tarball" ] || cannot "there is no source tarball in2cm-VERSION.tar.gz in $dir"
version=${tarball#in2cm-}
version=${version%.tar.gz}
what="in2cm $version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar xzf "$dir/$tarball" -C "$work" || cannot "$tarball cannot be unpacked"
src=$work/in2cm-$version
. "$src/packaging/package-functions.sh"

# Where it was built, and with what: another Debian release is one that this
# one cannot stand for; another version of a tool may make other bytes.
here=$(. /etc/os-release 2> /dev/null && echo "${PRETTY_NAME:-}")
origin=$(sed -n 's/^Build-Origin: //p' "$dir/BUILDINFO" 2> /dev/null)
# BUILDINFO's tools, "PACKAGE VERSION" a line ("= 1.2-3", as it has them).
tools=$(sed -n '/^Installed-Build-Depends:/,/^[^ ]/s/^ \([^ ]*\) (\(.*\))$/\1 \2/p' "$dir/BUILDINFO" 2> /dev/null)
if [ -n "$origin" ] && [ "$origin" != "$here" ]; then
	echo "check-release: $what was built on $origin, and this is ${here:-not Debian}: it is rebuilt in a root of $origin"
	suite=$(sed -n 's/^Debian GNU\/Linux [0-9]* (\([a-z]*\))$/\1/p' <<< "$origin")
	[ -n "$suite" ] || cannot "BUILDINFO's Build-Origin names no Debian release: $origin" "check it on the system it names"
	command -v mmdebstrap > /dev/null 2>&1 ||
		cannot "mmdebstrap, which makes a root of $origin, is not installed (Debian package mmdebstrap)" \
			"install mmdebstrap and run this again (as root, or as a user who may make user namespaces), or run it on $origin"
	# In the root: what the README has a user install for this check, from
	# the release's own .ci/packages, and BUILDINFO's tools, each as the
	# archive has it now.
	packages=$(sed -En 's/^(all|signing): //p' "$src/.ci/packages"
		printf '%s\n' "$tools" | cut -d ' ' -f 1; [ -z "$keyring" ] || echo gpgv)
	packages=$(echo $packages | tr ' ' '\n' | sort -u | tr '\n' ',')
	printf '%s\n' '#!/bin/sh' 'cd /check && tar xzf "release/$1" && exec "${1%.tar.gz}/packaging/check-release.sh" release ${2:+"$2"}' \
		> "$work/inside.sh"
	# The root lives only while mmdebstrap runs; it is large, so it is made
	# on a disk, not on a /tmp that may be a tmpfs.
	echo "check-release: making a root of $origin with mmdebstrap, which downloads its packages: this takes minutes"
	TMPDIR=/var/tmp mmdebstrap --quiet --variant=minbase --include="${packages%,}" \
		--customize-hook='mkdir -p "$1/check/release"' --customize-hook="sync-in $dir /check/release" \
		--customize-hook="copy-in $work/inside.sh ${keyring:+$keyring} /check" \
		--customize-hook="chroot \"\$1\" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
			sh /check/inside.sh $tarball ${keyring:+/check/$(basename "$keyring")}; echo \$? > $work/status" \
		"$suite" /dev/null > "$work/mmdebstrap.log" 2>&1 ||
		{ tail -n 20 "$work/mmdebstrap.log"; cannot "mmdebstrap could not make a root of $origin" "run this on $origin"; }
	cat "$work/mmdebstrap.log"
	status=$(cat "$work/status" 2> /dev/null) || cannot "the check did not run in the root of $origin" "run this on $origin"
	exit "$status"
fi
others=$(printf '%s\n' "$tools" | while read -r tool was; do
	[ -n "$tool" ] || continue
	now=$(dpkg-query -W -f '= ${Version}' "$tool" 2> /dev/null || echo "not installed")
	[ "$now" = "$was" ] || echo "check-release: $tool was $was, here $now"
done)
if [ -n "$others" ]; then
	printf '%s\n' "$others"
	echo "check-release: these tools are not BUILDINFO's, which may be why an artefact differs"
fi
# What the README has a user install for this check, all named at once:
# the signing job's line, which CI holds to what this check uses.
lacking=$(in2cm_lacking "$src" signing | tr '\n' ' ')
[ -z "$keyring" ] || command -v gpgv > /dev/null 2>&1 || lacking="${lacking}gpgv "
[ -z "$lacking" ] || cannot "these Debian packages are not installed: ${lacking% }" \
	"install them (sudo apt-get install --no-install-recommends ${lacking% }) and run this again"

# What the folder holds: what release.sh puts there, each file listed in
# SHA256SUMS, and nothing else.  The manifests come all four or none.
[ -f "$dir/SHA256SUMS" ] || {
	echo "check-release: there is no SHA256SUMS in $dir"
	echo "check-release: $what is NOT what its source builds; failed: the folder's files"
	exit 1
}
listed=$(sed 's/^[0-9a-f]\{64\} [ *]//' "$dir/SHA256SUMS" | sort)
manifests=""
for name in $in2cm_manifests; do
	! grep -qxF "$name" <<< "$listed" || { manifests=yes; break; }
done
for name in $(in2cm_release_files "$version" "$manifests"); do
	grep -qxF "$name" <<< "$listed" || bad "check-release: SHA256SUMS does not list $name"
done
while IFS= read -r name; do
	[ -f "$dir/$name" ] || bad "check-release: $name is listed in SHA256SUMS but missing"
done <<< "$listed"
while IFS= read -r name; do
	case " SHA256SUMS $(in2cm_signatures "$version") " in *" $name "*) continue ;; esac
	grep -qxF -- "$name" <<< "$listed" || bad "check-release: $name is not listed in SHA256SUMS"
done < <(cd "$dir" && ls -A)

# The sums, each file that does not match them named (one that is missing
# is named above), and who signed them.  gpgv reads binary keyrings only:
# an armored one is turned into that first.
stage="the sums"
if ! (cd "$dir" && sha256sum --ignore-missing -c SHA256SUMS) > "$work/sums.log" 2>&1; then
	sed -n 's/^\(.*\): FAILED$/check-release: \1 does not match SHA256SUMS/p' "$work/sums.log" | grep . ||
		{ cat "$work/sums.log"; true; }
	bad "check-release: SHA256SUMS does not match the folder's files"
fi
stage="the signature"
if [ -n "$keyring" ] && grep -q '^-----BEGIN PGP PUBLIC KEY BLOCK-----' "$keyring"; then
	python3 "$(dirname "$(realpath "$0")")/dearmor.py" "$keyring" > "$work/keyring.gpg" ||
		cannot "the armored keyring $keyring cannot be read"
	keyring_file=$work/keyring.gpg
else
	keyring_file=$keyring
fi
# Each signature: SHA256SUMS's, and the source tarball's, which uscan
# checks on its own.
for signature in $(in2cm_signatures "$version"); do
	if [ -n "$keyring" ] && [ ! -f "$dir/$signature" ]; then
		bad "check-release: a keyring is given, but $signature is missing"
	elif [ -n "$keyring" ]; then
		if gpgv --keyring "$keyring_file" "$dir/$signature" "$dir/${signature%.asc}" > "$work/gpgv.log" 2>&1; then
			echo "check-release: $signature is a good signature by a key of $keyring"
		else
			sed 's/^/gpgv: /' "$work/gpgv.log"
			bad "check-release: $signature is not a good signature by a key of $keyring"
		fi
	elif [ -f "$dir/$signature" ]; then
		echo "check-release: no keyring given: $signature is not checked"
	fi
done

published() { echo "$dir/$(basename "$(in2cm_artefact "$1" "$version")")"; }

# signature FILE OUT: the file's Authenticode signature into OUT, if it has one.
signature() { osslsigncode extract-signature -in "$1" -out "$2" > /dev/null 2>&1 || rm -f "$2"; }
mkdir "$work/zip" && (cd "$work/zip" && unzip -q "$(published zip)") || bad "check-release: cannot unpack the .zip"
exe=$(find "$work/zip" -name in2cm.exe | head -n 1)
[ -z "$exe" ] || signature "$exe" "$work/exe.sig"
signature "$(published msi)" "$work/msi.sig"

# The SPDX document, made again from the source before it is built.
stage="the SPDX document"
in2cm_spdx "$src" "$work/in2cm-$version.spdx" || bad "check-release: cannot write the SPDX document again (reuse)"
if cmp -s "$work/in2cm-$version.spdx" "$dir/in2cm-$version.spdx"; then
	echo "same in2cm-$version.spdx"
else
	bad "differs in2cm-$version.spdx"
	diff -u "$dir/in2cm-$version.spdx" "$work/in2cm-$version.spdx" | head -n 20
fi

stage="the rebuild"
echo "check-release: rebuilding in2cm $version in $src"
(
	cd "$src" && unset SOURCE_DATE_EPOCH IN2CM_SIGN_CERT IN2CM_SIGN_KEY IN2CM_SIGNATURE &&
		export GIT_CEILING_DIRECTORIES="$work" || exit 1
	[ ! -f "$work/exe.sig" ] || export IN2CM_SIGNATURE="$work/exe.sig"
	in2cm_build_packages
) > "$work/build.log" 2>&1 || {
	tail -n 30 "$work/build.log"
	[ -z "$failed" ] || { echo "check-release: $what is NOT what its source builds; failed:$failed, and the rebuild did not run"; exit 1; }
	cannot "the rebuild failed, for the reason above" "run this where the release was built, with BUILDINFO's tools"
}
msi=$src/$(in2cm_artefact msi "$version")
if [ -f "$work/msi.sig" ]; then
	cmake -DOSSLSIGNCODE="$(command -v osslsigncode)" -DOPENSSL="$(command -v openssl)" -DSIGNATURE="$work/msi.sig" \
		-DFILE="$msi" -P "$src/packaging/sign.cmake" > /dev/null 2>&1 ||
		bad "check-release: the MSI's signature cannot be attached"
fi

# A signature whose digest is not that of the bytes it signs, one taken
# from another build say, would be attached as it is.
# osslsigncode verify gives the digest that the signature holds and the one
# of the file, for a program as "message digest", for an MSI as
# "DigitalSignature".  It fails where it does not trust the certificate,
# which is not the question here.
own_digest() {
	{ osslsigncode verify -in "$1" 2>&1 || true; } | sed -n 's/ message digest / digest /; s/ DigitalSignature / signature /
		s/^\(Current\|Calculated\) \(digest\|signature\) *: *\([0-9A-F]*\).*/\1 \2 \3/p' |
		awk '{ d[$1 " " $2] = $3 } END { for (k in d) if (k ~ /^Current / && d[k] != "" && \
			d[k] == d["Calculated " substr(k, 9)]) ok = 1; exit !ok }'
}
for file in ${exe:+"$exe"} "$(published msi)"; do
	case $file in *.msi) sig=$work/msi.sig ;; *) sig=$work/exe.sig ;; esac
	[ ! -f "$sig" ] || own_digest "$file" || bad "differs $(basename "$file"): its signature is not of its bytes"
done

for kind in $in2cm_kinds; do
	built=$src/$(in2cm_artefact "$kind" "$version") release=$(published "$kind")
	if cmp -s "$built" "$release"; then
		echo "same $(basename "$release")"
	else
		bad "differs $(basename "$release")"
		! command -v diffoscope > /dev/null 2>&1 || diffoscope "$release" "$built" | head -n 40
	fi
done

# The winget and scoop manifests, where the release has them, written
# again from the rebuilt packages and the address that the published ones
# give.
stage="the manifests"
if [ -f "$dir/in2cm.json" ]; then
	mkdir "$work/manifests"
	url=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["architecture"]["64bit"]["url"].rsplit("/", 1)[0])' \
		"$dir/in2cm.json") &&
		project=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["homepage"])' "$dir/in2cm.json") &&
		python3 "$src/packaging/manifests.py" "$work/manifests" "$url" "$project" \
		"$src/$(in2cm_artefact msi "$version")" "$src/$(in2cm_artefact zip "$version")" "$src/$(in2cm_artefact rpm "$version")" ||
		bad "check-release: cannot write the manifests again"
	for name in $in2cm_manifests; do
		if cmp -s "$work/manifests/$name" "$dir/$name"; then
			echo "same $name"
		else
			bad "differs $name"
			diff -u "$dir/$name" "$work/manifests/$name" | head -n 20
		fi
	done
fi

if [ -z "$failed" ]; then
	echo "check-release: in2cm $version is what its source builds"
	exit 0
fi
case $failed in
*"the rebuild"*) echo "check-release: in2cm $version is NOT what its source builds; failed:$failed" ;;
*) echo "check-release: in2cm $version is what its source builds, but these checks failed:$failed" ;;
esac
exit 1

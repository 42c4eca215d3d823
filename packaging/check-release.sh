#!/bin/bash
# Checks a published release folder by rebuilding it from its own source
# tarball, with nothing but the folder: no git, no network, no key.
#   packaging/check-release.sh DIR [KEYRING]
# Wants the folder to hold what a release holds, each file listed in
# SHA256SUMS and matching it; with KEYRING (OpenPGP public keys, binary or
# armored, as the project's KEYS file), SHA256SUMS.asc must be there and a
# good signature by one of them (gpgv).  Then unpacks the source tarball in
# a folder of its own, takes the Authenticode signatures out of the
# published in2cm.exe (in the .zip) and .msi, rebuilds every package with
# the exe's signature attached instead of made, attaches the MSI's, and
# compares each artefact: one line each, "same" or "differs" (diffoscope,
# where installed, says how).  A signature must also be one of the bytes it
# is attached to.  The winget and scoop manifests, where there are any,
# are written again from the rebuilt packages and compared too.  Before
# the verdict, each tool that BUILDINFO names at another version than here
# is named.  The verdict names each check that failed: the folder's files,
# the sums, the library source, the signature, the SPDX document, the
# rebuild, the manifests.
# Exits 0 only when every check holds, 1 when one fails, 2 when it cannot
# check (usage, a tool missing).
set -uo pipefail
usage="usage: check-release.sh DIR [KEYRING]"
case ${1:-} in
-h | --help) echo "$usage"; exit 0 ;;
"" | -*) echo "$usage" >&2; exit 2 ;;
esac
[ $# -le 2 ] || { echo "$usage" >&2; exit 2; }
[ -d "$1" ] || { echo "check-release: no folder $1" >&2; exit 2; }
[ -z "${2:-}" ] || [ -f "$2" ] || { echo "check-release: no keyring $2" >&2; exit 2; }
dir=$(realpath "$1") keyring=${2:+$(realpath "$2")}
failed="" stage="the folder's files"
# bad MESSAGE: says it, and that the check at hand failed.
bad() {
	echo "$*"
	case " $failed," in *" $stage,"*) ;; *) failed="${failed:+$failed,} $stage" ;; esac
}
for tool in sha256sum:coreutils tar:tar unzip:unzip osslsigncode:osslsigncode openssl:openssl cmake:cmake \
	python3:python3 msiinfo:msitools reuse:reuse ${keyring:+gpgv:gpgv}; do
	command -v "${tool%%:*}" > /dev/null 2>&1 ||
		{ echo "check-release: ${tool%%:*} is not installed (Debian package ${tool#*:})"; exit 2; }
done

tarball=$(cd "$dir" && ls in2cm-*.tar.gz 2> /dev/null | grep -v -- '-linux-' | head -n 1)
[ -n "$tarball" ] || { echo "check-release: no source tarball in2cm-VERSION.tar.gz in $dir"; exit 2; }
version=${tarball#in2cm-}
version=${version%.tar.gz}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar xzf "$dir/$tarball" -C "$work" || { echo "check-release: cannot unpack $tarball"; exit 2; }
src=$work/in2cm-$version
. "$src/packaging/package-functions.sh"

# What the folder holds: what release.sh puts there, each file listed in
# SHA256SUMS, and nothing else.  The manifests come all four or none.
[ -f "$dir/SHA256SUMS" ] || { echo "check-release: no SHA256SUMS in $dir"; exit 1; }
listed=$(sed 's/^[0-9a-f]\{64\} [ *]//' "$dir/SHA256SUMS" | sort)
# The source of the glibc in the portable program, of the version that its
# notices name.
notices=$(tar xzOf "$dir/$(basename "$(in2cm_artefact tgz "$version")")" \
	"in2cm-$version-linux-x86_64/THIRD-PARTY-NOTICES.txt" 2> /dev/null)
glibc=$(printf '%s\n' "$notices" | sed -n 's/^   Debian package: libc6-dev \([^ ,]*\),.*/\1/p')
[ -n "$glibc" ] || bad "check-release: the portable package's notices name no libc6-dev version"
glibc_source=glibc-source_${glibc}_all.deb
want="$tarball in2cm-$version.spdx BUILDINFO $glibc_source"
for kind in $in2cm_kinds; do want="$want $(basename "$(in2cm_artefact "$kind" "$version")")"; done
for name in $in2cm_manifests; do
	! grep -qxF "$name" <<< "$listed" || { want="$want $in2cm_manifests"; break; }
done
for name in $want; do
	grep -qxF "$name" <<< "$listed" || bad "check-release: SHA256SUMS does not list $name"
done
while IFS= read -r name; do
	[ -f "$dir/$name" ] || bad "check-release: $name is listed in SHA256SUMS but missing"
done <<< "$listed"
while IFS= read -r name; do
	case $name in SHA256SUMS | SHA256SUMS.asc) continue ;; esac
	grep -qxF -- "$name" <<< "$listed" || bad "check-release: $name is not listed in SHA256SUMS"
done < <(cd "$dir" && ls -A)

stage="the library source"
if [ -f "$dir/$glibc_source" ]; then
	[ "$(dpkg-deb -f "$dir/$glibc_source" Package Version 2> /dev/null | tr '\n' ' ')" = "Package: glibc-source Version: $glibc " ] ||
		bad "check-release: $glibc_source is not Debian's glibc-source $glibc"
fi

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
	python3 -c '
import base64, sys
blocks, inside, body = [], False, []
for line in open(sys.argv[1], encoding="ascii", errors="replace"):
    line = line.strip()
    if line == "-----BEGIN PGP PUBLIC KEY BLOCK-----":
        inside, body, headers = True, [], True
    elif line == "-----END PGP PUBLIC KEY BLOCK-----":
        blocks.append(base64.b64decode("".join(body)))
        inside = False
    elif inside and headers:
        headers = line != ""
    elif inside and not line.startswith("="):
        body.append(line)
sys.stdout.buffer.write(b"".join(blocks))' "$keyring" > "$work/keyring.gpg" ||
		{ echo "check-release: cannot read the armored keyring $keyring"; exit 2; }
	keyring_file=$work/keyring.gpg
else
	keyring_file=$keyring
fi
if [ -n "$keyring" ] && [ ! -f "$dir/SHA256SUMS.asc" ]; then
	bad "check-release: a keyring is given, but SHA256SUMS.asc is missing"
elif [ -n "$keyring" ]; then
	if gpgv --keyring "$keyring_file" "$dir/SHA256SUMS.asc" "$dir/SHA256SUMS" > "$work/gpgv.log" 2>&1; then
		echo "check-release: SHA256SUMS.asc is a good signature by a key of $keyring"
	else
		sed 's/^/gpgv: /' "$work/gpgv.log"
		bad "check-release: SHA256SUMS.asc is not a good signature by a key of $keyring"
	fi
elif [ -f "$dir/SHA256SUMS.asc" ]; then
	echo "check-release: no keyring given: SHA256SUMS.asc is not checked"
fi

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
) > "$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; echo "check-release: the rebuild failed"; exit 1; }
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

# What built the release, against what rebuilt it here: another version of
# a tool may make other bytes.
if [ -f "$dir/BUILDINFO" ]; then
	others=$(sed -n '/^Installed-Build-Depends:/,/^[^ ]/s/^ \([^ ]*\) (\(.*\))$/\1 \2/p' "$dir/BUILDINFO" |
		while read -r tool was; do
			now=$(dpkg-query -W -f '= ${Version}' "$tool" 2> /dev/null || echo "not installed")
			[ "$now" = "$was" ] || echo "check-release: $tool was $was, here $now"
		done)
	if [ -n "$others" ]; then
		printf '%s\n' "$others"
		echo "check-release: these tools are not BUILDINFO's, which may be why an artefact differs"
	fi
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

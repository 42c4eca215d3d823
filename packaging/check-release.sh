#!/bin/bash
# Checks a release folder that came from anywhere, a mirror one does not
# trust say, by rebuilding it from its own source tarball:
#   packaging/check-release.sh [--version VERSION] DIR [KEYRING]
# First, with this script's own code and nothing of the folder's: that DIR
# holds regular files only, exactly those that SHA256SUMS lists, and that
# these are the files of a release (of VERSION, where it is given); that
# each matches its sum; and, with KEYRING (OpenPGP public keys, binary or
# armored: the project's KEYS), that SHA256SUMS.asc and the source
# tarball's in2cm-VERSION.tar.gz.asc are good signatures by one of its
# keys, whose fingerprint it names.  Any of these failing ends the check
# with status 1, naming each that failed: nothing of the folder has run.
# Without KEYRING nothing vouches for the files: status 3, and no rebuild.
# Then it unpacks the source tarball, takes the Authenticode signatures
# out of the published in2cm.exe (in the .zip) and .msi, and rebuilds every
# package in a cage: as a user that is not root, in namespaces of its own
# with no network, in a size-limited tmpfs, with a time limit, the exe's
# signature attached instead of made.  It attaches the MSI's, and compares
# each artefact, one line each, "same" or "differs" (diffoscope, where
# installed, says how).  A signature must also be one of the bytes it is
# attached to.  The SPDX document and the winget and scoop manifests are
# written again and compared too.  Each tool that BUILDINFO names at
# another version than here is named.
# A release that BUILDINFO says was built on another Debian release (one
# of packaging/debian-releases) is rebuilt where it was built: in a root of
# that release, which mmdebstrap makes from Debian's archive, as root or
# in a user namespace, with this script inside doing the same there.
# Exits 0 only when every check holds, 1 when one fails, 2 when it cannot
# check here (usage, a tool missing, a rebuild that did not run), saying
# what to do instead, 3 without a keyring.  Every run ends in one verdict
# line.  Nothing of the folder reaches the terminal but through shown.
set -uo pipefail
own=$(dirname "$(realpath "$0")")
. "$own/package-functions.sh"
usage="usage: check-release.sh [--version VERSION] DIR [KEYRING]"
expected=""
case ${1:-} in
-h | --help) echo "$usage"; exit 0 ;;
--version) expected=${2:-}; shift 2 2> /dev/null || { echo "$usage" >&2; exit 2; } ;;
esac
case ${1:-} in
"" | -*) echo "$usage" >&2; exit 2 ;;
esac
[ $# -le 2 ] || { echo "$usage" >&2; exit 2; }
[[ -z $expected || $expected =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "$usage: VERSION is MAJOR.MINOR.PATCH" >&2; exit 2; }
export LC_ALL=C
# shown TEXT: TEXT with every byte that is not printable ASCII as \xNN, so
# that nothing of the folder can move the cursor or clear the screen.
shown() {
	local text=$1 out="" char k
	for ((k = 0; k < ${#text}; k++)); do
		char=${text:k:1}
		case $char in
		[[:print:]]) out+=$char ;;
		*) out+=$(printf '\\x%02x' "'$char") ;;
		esac
	done
	printf '%s' "$out"
}
# shown_lines: each line of standard input, shown.
shown_lines() { while IFS= read -r line; do shown "$line"; echo; done; }
what="the release in $(shown "$1")"
# cannot WHY [INSTEAD]: the verdict of a check that could not be made here.
cannot() {
	echo "check-release: $what could not be checked here: $1${2:+; instead, $2}"
	exit 2
}
[ -d "$1" ] || cannot "there is no folder $(shown "$1")"
[ -z "${2:-}" ] || [ -f "${2:-}" ] || cannot "there is no keyring $(shown "$2")"
dir=$(realpath "$1") keyring=${2:+$(realpath "$2")}
command -v sha256sum > /dev/null && { [ -z "$keyring" ] || command -v gpgv > /dev/null; } ||
	cannot "sha256sum or gpgv is not installed (Debian packages coreutils, gpgv)" "install them and run this again"
work=$(mktemp -d) || cannot "cannot make a temporary folder"
trap 'rm -rf "$work"' EXIT
failed="" stage="the folder's files"
# bad MESSAGE: says it, and that the check at hand failed.
bad() {
	echo "$*"
	case " $failed," in *" $stage,"*) ;; *) failed="${failed:+$failed,} $stage" ;; esac
}
# A release is well under a megabyte: a file of more is no file of one,
# and is not read (a sparse terabyte would take minutes to hash).
max_size=$((64 * 1024 * 1024))
name_pattern='^[A-Za-z0-9][A-Za-z0-9._+-]*$'

# What the folder holds, without following a link or opening a file.
declare -A present=()
while IFS= read -r -d '' entry; do
	type=${entry%% *} entry=${entry#* } size=${entry%% *} name=${entry#* }
	if [ "$type" != f ]; then
		bad "check-release: $(shown "$name") is not a regular file"
	elif [ "$size" -gt "$max_size" ]; then
		bad "check-release: $(shown "$name") is $size bytes, more than a release's file"
	elif [[ ! $name =~ $name_pattern ]]; then
		bad "check-release: $(shown "$name") is not listed in SHA256SUMS"
	else
		present[$name]=1
	fi
done < <(find "$dir" -mindepth 1 -maxdepth 1 -printf '%y %s %f\0')

# SHA256SUMS, read as this script reads it: "SUM  NAME" a line, each NAME
# a plain file name, once.
declare -A sum=()
listed=""
if [ -z "${present[SHA256SUMS]:-}" ]; then
	bad "check-release: there is no SHA256SUMS in $(shown "$dir")"
else
	line_number=0
	while IFS= read -r line || [ -n "$line" ]; do
		line_number=$((line_number + 1))
		if [[ $line =~ ^([0-9a-f]{64})\ [\ *]([A-Za-z0-9][A-Za-z0-9._+-]*)$ ]] && [ -z "${sum[${BASH_REMATCH[2]}]:-}" ]; then
			sum[${BASH_REMATCH[2]}]=${BASH_REMATCH[1]}
			listed+="${BASH_REMATCH[2]}"$'\n'
		else
			bad "check-release: line $line_number of SHA256SUMS is not a sum and a file name once: $(shown "$line")"
		fi
	done < "$dir/SHA256SUMS"
fi
# The version, from the one source tarball that it lists.
tarballs=$(printf '%s' "$listed" | grep -xE 'in2cm-[0-9]+\.[0-9]+\.[0-9]+\.tar\.gz')
version=${expected:-}
if [ "$(printf '%s' "$tarballs" | grep -c .)" -eq 1 ]; then
	version=${tarballs#in2cm-} version=${version%.tar.gz}
	[ -z "$expected" ] || [ "$version" = "$expected" ] ||
		bad "check-release: this is in2cm $version, not $expected, the version asked for"
elif [ -n "${present[SHA256SUMS]:-}" ]; then
	bad "check-release: SHA256SUMS lists no one source tarball in2cm-VERSION.tar.gz"
fi
[ -z "$version" ] || what="in2cm $version"
signatures=""
if [ -n "$version" ]; then
	signatures=$(in2cm_signatures "$version")
	# The files of a release; the manifests come all four or none.
	manifests=""
	for name in $in2cm_manifests; do
		[ -z "${sum[$name]:-}" ] || manifests=yes
	done
	want=$(in2cm_release_files "$version" "$manifests")
	for name in $want; do
		[ -n "${sum[$name]:-}" ] || bad "check-release: SHA256SUMS does not list $name"
	done
	for name in $listed; do
		grep -qxF "$name" <<< "$want" || bad "check-release: SHA256SUMS lists $name, which is no file of a release"
		[ -n "${present[$name]:-}" ] || bad "check-release: $name is listed in SHA256SUMS but missing"
	done
fi
for name in "${!present[@]}"; do
	case " SHA256SUMS $signatures " in *" $name "*) continue ;; esac
	[ -n "${sum[$name]:-}" ] || bad "check-release: $name is not listed in SHA256SUMS"
done

# The sums, of each regular file listed.
stage="the sums"
for name in $listed; do
	[ -n "${present[$name]:-}" ] || continue
	actual=$(sha256sum < "$dir/$name") && actual=${actual%% *}
	[ "$actual" = "${sum[$name]}" ] || bad "check-release: $name does not match SHA256SUMS"
done

# Who signed: gpgv's own word for it, a VALIDSIG, and the key's
# fingerprint.  gpgv reads binary keyrings only: an armored one is turned
# into that first.
stage="the signature"
signer=""
if [ -n "$keyring" ] && [ -n "$version" ]; then
	keyring_file=$keyring
	if grep -q '^-----BEGIN PGP PUBLIC KEY BLOCK-----' "$keyring"; then
		python3 "$own/dearmor.py" "$keyring" > "$work/keyring.gpg" || cannot "the armored keyring $(shown "$keyring") cannot be read"
		keyring_file=$work/keyring.gpg
	fi
	for signature in $signatures; do
		if [ -z "${present[$signature]:-}" ]; then
			bad "check-release: a keyring is given, but $signature is missing"
			continue
		fi
		gpgv --status-fd 3 --keyring "$keyring_file" "$dir/$signature" "$dir/${signature%.asc}" \
			3> "$work/gpgv.status" > "$work/gpgv.log" 2>&1
		# VALIDSIG's last field is the primary key's fingerprint.
		by=$(awk '$1 == "[GNUPG:]" && $2 == "VALIDSIG" { print $NF }' "$work/gpgv.status" | grep -xE '[0-9A-F]{40,64}')
		if [ "$(printf '%s' "$by" | grep -c .)" -eq 1 ] && grep -q '^\[GNUPG:\] GOODSIG ' "$work/gpgv.status"; then
			echo "check-release: $signature is a good signature by $by, a key of $(shown "$keyring")"
			case " $signer " in *" $by "*) ;; *) signer=${signer:+$signer }$by ;; esac
		else
			while IFS= read -r line; do echo "gpgv: $(shown "${line#gpgv: }")"; done < "$work/gpgv.log"
			bad "check-release: $signature is not a good signature by a key of $(shown "$keyring")"
		fi
	done
fi
if [ -n "$failed" ]; then
	echo "check-release: $what is NOT what it says it is; failed:$failed; nothing of it was run"
	exit 1
fi
if [ -z "$keyring" ]; then
	echo "check-release: $what: its files match SHA256SUMS, but no keyring was given, so nothing vouches for them and" \
		"nothing of it is run; give the project's KEYS to check it"
	exit 3
fi

# BUILDINFO, vouched for now, read as this script reads it: where it was
# built, and each tool, "PACKAGE (= VERSION)" as Debian writes them.
stage="BUILDINFO"
origin=$(sed -n 's/^Build-Origin: //p' "$dir/BUILDINFO")
[[ $origin =~ ^Debian\ GNU/Linux\ ([0-9]+)\ \(([a-z]+)\)$ ]] && suite=${BASH_REMATCH[2]} release_id=${BASH_REMATCH[1]} ||
	bad "check-release: BUILDINFO's Build-Origin is no Debian release: $(shown "$origin")"
tools=$(sed -n '/^Installed-Build-Depends:/,/^[^ ]/s/^ //p' "$dir/BUILDINFO")
while IFS= read -r tool; do
	[[ $tool =~ ^[a-z0-9][a-z0-9+.-]+(:[a-z0-9]+)?\ \(=\ [0-9][A-Za-z0-9.+~:-]*\)$ ]] ||
		bad "check-release: BUILDINFO names a tool that is no Debian package and version: $(shown "$tool")"
done <<< "$tools"
[ -z "$failed" ] || { echo "check-release: $what is NOT what its source builds; failed:$failed"; exit 1; }

here=$(. /etc/os-release 2> /dev/null && echo "${PRETTY_NAME:-}")
if [ "$origin" != "$here" ]; then
	echo "check-release: $what was built on $origin, and this is $(shown "${here:-not Debian}"): it is rebuilt in a root of $origin"
	grep -qx "$release_id $suite" "$own/debian-releases" ||
		cannot "in2cm is not built on $origin (packaging/debian-releases)" "check it on $origin"
	command -v mmdebstrap > /dev/null 2>&1 ||
		cannot "mmdebstrap, which makes a root of $origin, is not installed (Debian package mmdebstrap)" \
			"install mmdebstrap and run this again (as root, or as a user who may make user namespaces), or run it on $origin"
	# In the root: what this check needs (the lines of .ci/packages that
	# the README has a user install), and BUILDINFO's tools, each as the
	# archive has it now; this script's own files inside, which run there
	# and rebuild as nobody.
	packages=$( (sed -En 's/^(all|signing): //p' "$own/../.ci/packages"
		printf '%s\n' "$tools" | cut -d ' ' -f 1 | cut -d : -f 1) | tr ' ' '\n' | grep . | sort -u)
	mkdir -p "$work/in/check/own/.ci" "$work/in/check/own/packaging" "$work/in/check/release" "$work/out" &&
		cp "$own"/*.sh "$own"/*.py "$own"/*.cmake "$own/debian-releases" "$work/in/check/own/packaging/" &&
		cp "$own/../.ci/packages" "$work/in/check/own/.ci/" && cp "$dir"/* "$work/in/check/release/" &&
		cp "$keyring" "$work/in/check/keyring" || cannot "cannot copy the release and this check for the root"
	cat > "$work/in/check/inside.sh" << 'INSIDE'
#!/bin/sh
# In the root: this check, on the folder, with the keyring; it rebuilds
# as nobody, in the cage that the hooks made (a chroot can make no user
# namespace, nor a mount namespace where its / is no mount).
cd /check && env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin IN2CM_CAGE=/check/cage \
	HOME=/root LC_ALL=C.UTF-8 bash /check/own/packaging/check-release.sh --version "$1" /check/release /check/keyring > /check/check.log 2>&1
echo "$?" > /check/status
INSIDE
	echo "check-release: making a root of $origin with mmdebstrap, which downloads its packages: this takes minutes"
	mode=unshare
	if [ "$(id -u)" -eq 0 ]; then
		echo "check-release: this runs as root, which mmdebstrap needs to make the root where no user namespace can be made;" \
			"in the root, the rebuild runs as nobody"
		mode=root
	fi
	# The root lives only while mmdebstrap runs; it is large, so it is made
	# on a disk, not on a /tmp that may be a tmpfs.
	TMPDIR=/var/tmp mmdebstrap --quiet --mode="$mode" --variant=minbase --include="$(echo $packages | tr ' ' ',')" \
		--customize-hook='mkdir "$1/check"' --customize-hook="sync-in $work/in/check /check" \
		--customize-hook='mkdir "$1/check/cage" && mount -t tmpfs -o size=4g,mode=0755 in2cm-check "$1/check/cage"' \
		--customize-hook='unshare --net chroot "$1" sh /check/inside.sh '"$version" \
		--customize-hook='umount "$1/check/cage"' \
		--customize-hook="copy-out /check/check.log $work/out" --customize-hook="copy-out /check/status $work/out" \
		"$suite" /dev/null > "$work/mmdebstrap.log" 2>&1 || {
		tail -n 20 "$work/mmdebstrap.log" | shown_lines
		if grep -q 'not mount point' "$work/mmdebstrap.log"; then
			cannot "mmdebstrap could not make a root of $origin: / is no mount point here (a plain chroot)" \
				"run this where / is a mount point (a container, a machine), or on $origin"
		fi
		cannot "mmdebstrap could not make a root of $origin" "run this on $origin"
	}
	[ -f "$work/out/status" ] && [ -f "$work/out/check.log" ] || cannot "the check did not run in the root of $origin" "run this on $origin"
	# Its verdict is this script's own, run there.
	shown_lines < "$work/out/check.log"
	status=$(cat "$work/out/status")
	case $status in 0 | 1 | 2 | 3) exit "$status" ;; *) cannot "the check in the root of $origin ended with status $(shown "$status")" ;; esac
fi
others=$(printf '%s\n' "$tools" | while read -r tool equals was; do
	was=${was%)} now=$(dpkg-query -W -f '${Version}' "$tool" 2> /dev/null)
	[ "$now" = "$was" ] || echo "check-release: $tool was $was, here ${now:-not installed}"
done)
if [ -n "$others" ]; then
	printf '%s\n' "$others"
	echo "check-release: these tools are not BUILDINFO's, which may be why an artefact differs"
fi
# What the README has a user install for this check, all named at once:
# the signing job's line, which CI holds to what this check uses.
lacking=$(in2cm_lacking "$own/.." signing | tr '\n' ' ')
[ -z "$lacking" ] || cannot "these Debian packages are not installed: ${lacking% }" \
	"install them (sudo apt-get install --no-install-recommends ${lacking% }) and run this again"

# The source tarball, vouched for: unpacked only where it holds no more
# than a source tree's size, every name in its one folder, no link, no
# "..".
stage="the rebuild"
tarball=in2cm-$version.tar.gz
unpacked_size=$(gzip -dc < "$dir/$tarball" | head -c $((max_size + 1)) | wc -c)
[ "$unpacked_size" -le "$max_size" ] || { bad "check-release: $tarball unpacks to more than $max_size bytes"; }
members=$(paste -d ' ' <(tar tvzf "$dir/$tarball" | cut -c 1) <(tar tzf "$dir/$tarball")) ||
	bad "check-release: $tarball cannot be read"
bad_members=$(printf '%s\n' "$members" | awk -v top="in2cm-$version/" '
	{ type = substr($0, 1, 1); name = substr($0, 3) }
	(type != "-" && type != "d") || index(name, top) != 1 || name ~ /(^|\/)\.\.(\/|$)/ { print name }')
[ -z "$bad_members" ] || bad "check-release: $tarball holds what a source tree does not: $(shown "$(echo $bad_members | head -c 200)")"
[ -z "$failed" ] || { echo "check-release: $what is NOT what its source builds; failed:$failed"; exit 1; }
tar xzf "$dir/$tarball" -C "$work" --no-same-owner --no-same-permissions || cannot "$tarball cannot be unpacked"
src=$work/in2cm-$version

published() { echo "$dir/$(basename "$(in2cm_artefact "$1" "$version")")"; }
# signature FILE OUT: the file's Authenticode signature into OUT, if it has one.
signature() { osslsigncode extract-signature -in "$1" -out "$2" > /dev/null 2>&1 || rm -f "$2"; }
mkdir "$work/zip" && (cd "$work/zip" && unzip -q "$(published zip)") || bad "check-release: cannot unpack the .zip"
exe=$(find "$work/zip" -type f -name in2cm.exe | head -n 1)
[ -z "$exe" ] || signature "$exe" "$work/exe.sig"
signature "$(published msi)" "$work/msi.sig"

# The SPDX document, made again from the source before it is built.
stage="the SPDX document"
in2cm_spdx "$src" "$work/in2cm-$version.spdx" || bad "check-release: cannot write the SPDX document again (reuse)"
if cmp -s "$work/in2cm-$version.spdx" "$dir/in2cm-$version.spdx"; then
	echo "same in2cm-$version.spdx"
else
	bad "differs in2cm-$version.spdx"
	diff -u "$dir/in2cm-$version.spdx" "$work/in2cm-$version.spdx" | head -n 20 | shown_lines
fi

# The rebuild, in a cage: a user that is not root (nobody, where this runs
# as root: the rebuild needs no privilege), namespaces with no network, a
# tmpfs of at most 4 GiB for the tree, HOME and TMPDIR, the caller's home
# read-only, and an hour at most.
stage="the rebuild"
cage=${IN2CM_CAGE:-$work/cage}
mkdir -p "$cage" "$work/built" && cp "$dir/$tarball" "$work/built/" || cannot "cannot lay out the rebuild"
[ ! -f "$work/exe.sig" ] || cp "$work/exe.sig" "$work/built/"
cat > "$work/cage.sh" << 'CAGE'
#!/bin/bash
# In the new namespaces: cage.sh mount CAGE BUILT VERSION OWNER DROP...,
# as their root, mounts the tmpfs, gives it to OWNER and makes the home
# read-only, then runs cage.sh build CAGE BUILT VERSION through DROP, as
# a user who is not root there either.  The packages, built in the
# tmpfs, are copied to BUILT.
set -euo pipefail
step=$1 cage=$2 built=$3 version=$4
if [ "$step" = mount ]; then
	[ -n "${IN2CM_CAGE:-}" ] || mount -t tmpfs -o size=4g,mode=0755 in2cm-check "$cage"
	chown "$5" "$cage"
	# (BUILT, which may be in the home where TMPDIR is, stays writable: a
	# mount of its own is not made read-only with the home's.)
	if [ -z "${IN2CM_CAGE:-}" ] && [ -d "${HOME:-}" ] && [ "$HOME" != / ]; then
		mount --bind "$built" "$built" && mount --rbind "$HOME" "$HOME" && mount -o remount,bind,ro "$HOME"
	fi
	shift 5
	exec "$@" bash "$0" build "$cage" "$built" "$version"
fi
mkdir "$cage/home" "$cage/tmp"
export HOME=$cage/home TMPDIR=$cage/tmp GIT_CEILING_DIRECTORIES=$cage
unset SOURCE_DATE_EPOCH IN2CM_SIGN_CERT IN2CM_SIGN_KEY IN2CM_SIGNATURE IN2CM_USES_LOG
[ ! -f "$built/exe.sig" ] || export IN2CM_SIGNATURE=$built/exe.sig
tar xzf "$built/in2cm-$version.tar.gz" -C "$cage" --no-same-owner
cd "$cage/in2cm-$version"
. packaging/package-functions.sh
in2cm_build_packages
for kind in $in2cm_kinds; do
	cp "$(in2cm_artefact "$kind" "$version")" "$built/"
done
CAGE
# As root, the namespaces need no user namespace (which a chroot, the
# root of another Debian, cannot make), and the build runs as nobody; as
# a user, a user namespace maps the user to its root, and the build to
# an ordinary user inside it.
if [ -n "${IN2CM_CAGE:-}" ]; then
	# In a root that this check made on another Debian, whose hooks took
	# the network away and mounted the tmpfs.
	[ "$(id -u)" -eq 0 ] && mountpoint -q "$cage" || cannot "IN2CM_CAGE is not a mount, or this does not run as root"
	cage_cmd=()
elif [ "$(id -u)" -eq 0 ]; then
	echo "check-release: this runs as root, which it does not need: the rebuild runs as nobody"
	cage_cmd=(unshare --net --mount)
else
	cage_cmd=(unshare --user --map-root-user --net --mount) owner=0:0 drop=(unshare --user --map-user=1000 --map-group=1000)
fi
if [ "$(id -u)" -eq 0 ]; then
	owner=nobody:nogroup drop=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
	chown -R nobody:nogroup "$work/built" && chmod 755 "$work" && chmod 644 "$work/cage.sh" ||
		cannot "cannot give the rebuild's folders to nobody"
fi
"${cage_cmd[@]}" "${drop[@]}" true 2> "$work/unshare.log" ||
	cannot "the rebuild's cage cannot be made here: unshare says $(shown "$(head -n 1 "$work/unshare.log")")" \
		"run this where a user may make user namespaces (sysctl kernel.unprivileged_userns_clone=1)"
echo "check-release: rebuilding in2cm $version, without the network"
timeout 3600 "${cage_cmd[@]}" bash "$work/cage.sh" mount "$cage" "$work/built" "$version" "$owner" "${drop[@]}" \
	> "$work/build.log" 2>&1 || {
	tail -n 30 "$work/build.log" | shown_lines
	cannot "the rebuild failed, for the reason above" "run this where the release was built, with BUILDINFO's tools"
}
built() { echo "$work/built/$(basename "$(in2cm_artefact "$1" "$version")")"; }
if [ -f "$work/msi.sig" ]; then
	cmake -DOSSLSIGNCODE="$(command -v osslsigncode)" -DOPENSSL="$(command -v openssl)" -DSIGNATURE="$work/msi.sig" \
		-DFILE="$(built msi)" -P "$own/sign.cmake" > /dev/null 2>&1 ||
		bad "check-release: the MSI's signature cannot be attached"
fi

# A signature whose digest is not that of the bytes it signs, one taken
# from another build say, would be attached as it is.
# osslsigncode verify gives the digest that the signature holds and the one
# of the file, for a program as "message digest", for an MSI as
# "DigitalSignature".  It fails where it does not trust the certificate,
# which is not the question here: its -CAfile is the signer's own
# certificate, taken from the signature, so that it prints the digests
# with no system store of certificates (ca-certificates) too.
own_digest() {
	rm -f "$work/sig.pem" && osslsigncode extract-signature -pem -in "$1" -out "$work/sig.pem" > /dev/null 2>&1 &&
		openssl pkcs7 -in "$work/sig.pem" -print_certs -out "$work/certs.pem" > /dev/null 2>&1 || return 1
	{ osslsigncode verify -CAfile "$work/certs.pem" -in "$1" 2>&1 || true; } | sed -n 's/ message digest / digest /; s/ DigitalSignature / signature /
		s/^\(Current\|Calculated\) \(digest\|signature\) *: *\([0-9A-F]*\).*/\1 \2 \3/p' |
		awk '{ d[$1 " " $2] = $3 } END { for (k in d) if (k ~ /^Current / && d[k] != "" && \
			d[k] == d["Calculated " substr(k, 9)]) ok = 1; exit !ok }'
}
for file in ${exe:+"$exe"} "$(published msi)"; do
	case $file in *.msi) sig=$work/msi.sig ;; *) sig=$work/exe.sig ;; esac
	[ ! -f "$sig" ] || own_digest "$file" || bad "differs $(basename "$file"): its signature is not of its bytes"
done

for kind in $in2cm_kinds; do
	release=$(published "$kind")
	if cmp -s "$(built "$kind")" "$release"; then
		echo "same $(basename "$release")"
	else
		bad "differs $(basename "$release")"
		! command -v diffoscope > /dev/null 2>&1 ||
			diffoscope "$release" "$(built "$kind")" 2>&1 | head -n 40 | shown_lines
	fi
done

# The winget and scoop manifests, where the release has them, written
# again from the rebuilt packages, with the address of the folder and the
# project's home page that the published ones give.
stage="the manifests"
if [ -f "$dir/in2cm.json" ]; then
	mkdir "$work/manifests"
	url=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["architecture"]["64bit"]["url"].rsplit("/", 1)[0])' \
		"$dir/in2cm.json") &&
		project=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["homepage"])' "$dir/in2cm.json") &&
		python3 "$own/manifests.py" "$work/manifests" "$url" "$project" \
		"$(built msi)" "$(built zip)" "$(built rpm)" > /dev/null ||
		bad "check-release: cannot write the manifests again"
	for name in $in2cm_manifests; do
		if cmp -s "$work/manifests/$name" "$dir/$name"; then
			echo "same $name"
		else
			bad "differs $name"
			diff -u "$dir/$name" "$work/manifests/$name" | head -n 20 | shown_lines
		fi
	done
fi

if [ -z "$failed" ]; then
	echo "check-release: in2cm $version, signed by $signer, is what its source builds"
	exit 0
fi
echo "check-release: in2cm $version is NOT what its source builds; failed:$failed"
exit 1

#!/bin/bash
# Signing, with throwaway keys that it makes itself: a code-signing
# certificate for in2cm.exe and the MSI, and an OpenPGP key for SHA256SUMS
# in a keyring whose default key is another.  Builds the Windows program
# signed and runs the case table on it under wine, wants the same bytes
# when it is signed again, releases a tagged throwaway clone with both
# keys, checks its winget and scoop manifests, verifies every signature,
# its SHA-256 digest and the key that made it, and wants each check to
# fail once a byte is flipped.  The README's commands for checking a
# release, run as written with the throwaway key added to KEYS, must pass;
# packaging/check-release.sh must find the release what its source builds,
# with the installed osslsigncode and with each other that apt offers;
# with another key, that the signature alone fails; in a tampered
# release, a fault of each kind it looks for, each named; and in a release
# built on another Debian, where no root of it can be made, status 2, and
# in a root of it (check-release-elsewhere.sh), 1 when it is tampered.
#   tests/signing.sh [WORK_DIR]        (default build/signing)
# Exits 0 on pass, 1 on failure, 77 when a tool is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$top/build/signing}
check=signing
. "$top/tests/helpers.sh"
passed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
. "$top/packaging/package-functions.sh"
. "$top/packaging/brought.sh"
need openssl openssl; need osslsigncode osslsigncode; need gpg gpg; need wine wine; need unzip unzip
need msiinfo msitools; need gpg-agent gpg-agent
yaml=$(python3 -c 'import yaml; print(yaml.__file__)' 2> /dev/null) || skip "python3 has no yaml (Debian package python3-yaml)"
uses "$yaml"
rm -rf "$work"
mkdir -p "$work"
cd "$work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 3650 -subj "/CN=in2cm test signer" \
	-addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature 2> openssl.log || fail "openssl req failed"
# gpg-agent's socket lives in GNUPGHOME, whose path must be short enough
# for a socket's name (108 bytes), however deep the work folder is.
GNUPGHOME=$(mktemp -d /tmp/in2cm-gnupg.XXXXXX)
export GNUPGHOME
trap 'gpgconf --kill gpg-agent 2> /dev/null; rm -rf "$GNUPGHOME"' EXIT
# The first key is gpg's default: the release must sign with the one it
# is given, the second.
for who in 'another signer <another@in2cm.invalid>' 'in2cm test signer <signer@in2cm.invalid>'; do
	gpg --batch --passphrase '' --quick-gen-key "$who" default default never >> gpg.log 2>&1 ||
		{ cat gpg.log; fail "gpg --quick-gen-key failed"; }
done
# Each key's own fingerprint, not its subkeys'.
fingerprint=$(gpg --list-keys --with-colons | awk -F: '/^pub/ { key++ } /^fpr/ && key == 2 { print $10; exit }')
export IN2CM_SIGN_CERT=$work/cert.pem IN2CM_SIGN_KEY=$work/key.pem IN2CM_GPG_KEY=$fingerprint

# verify FILE: osslsigncode takes the signature of an .exe or an .msi,
# which must be SHA-256's: Windows refuses SHA-1 Authenticode.
verify() {
	osslsigncode verify -CAfile "$work/cert.pem" -in "$1" > verify.log 2>&1 || return 1
	digests=$(sed -n 's/^Message digest algorithm *: *//p' verify.log | sort -u)
	[ "$digests" = SHA256 ] || fail "$1 is signed with the digest [$digests], want SHA256"
}
# flipped FILE OFFSET: a copy with one byte changed, in a folder of its
# own, so that the release folder holds only what the release wrote.
flipped() {
	local copy
	copy=$work/flipped/$(basename "$1")
	mkdir -p "$work/flipped" && cp "$1" "$copy"
	printf '\xff' | cmp -s - <(dd if="$1" bs=1 skip="$2" count=1 status=none) && byte='\x00' || byte='\xff'
	printf "$byte" | dd of="$copy" bs=1 seek="$2" conv=notrunc status=none
	echo "$copy"
}

# The signed program passes the case table under wine.
git clone -q --no-local "$top" src
(cd src && cmake --preset windows > "$work/configure.log" && cmake --build --preset windows > "$work/build.log" &&
	ctest --test-dir build/windows -L '^case$' -j "$(nproc)" --verbose > "$work/cases.log") ||
	{ tail -n 30 "$work"/*.log; fail "the signed build or its case table failed"; }
verify src/build/windows/in2cm.exe || { cat verify.log; fail "in2cm.exe as built is not signed by the test key"; }
ok "in2cm.exe signed as built, $(grep -c '^[0-9]*: -- ok case ' cases.log) cases pass under wine"
# Signed again from the unsigned file, it is the same file: the signing
# time is the build's, not the clock's.
osslsigncode remove-signature -in src/build/windows/in2cm.exe -out unsigned.exe > /dev/null ||
	fail "cannot take the signature off in2cm.exe"
epoch=$(in2cm_epoch src)
for again in again1.exe again2.exe; do
	cp unsigned.exe "$again"
	cmake -DOSSLSIGNCODE="$(command -v osslsigncode)" -DCERT="$IN2CM_SIGN_CERT" -DKEY="$IN2CM_SIGN_KEY" \
		-DEPOCH="$epoch" -DFILE="$again" -P "$top/packaging/sign.cmake" || fail "sign.cmake failed"
	cmp -s "$again" src/build/windows/in2cm.exe || fail "in2cm.exe signed again differs from the signed build"
done
ok "in2cm.exe signed twice more gives the same bytes"

# The release, signed with both keys.
version=$(in2cm_version src)
# The release signs only with a key of KEYS, as a maintainer adds it.
(gpg --list-keys --with-fingerprint "$fingerprint" && gpg --armor --export "$fingerprint") >> src/KEYS &&
	git -C src -c user.name=signing -c user.email=signing@in2cm.invalid commit -q -m "KEYS: the test key" KEYS ||
	fail "cannot add the test key to KEYS"
# (Moved, where the tree is a release's tagged commit, whose clone has the
# tag already.)
git -C src tag -f "v$version" > /dev/null
url=https://releases.in2cm.invalid/v$version project=https://in2cm.invalid/
# What a tool says of itself on success, git's advice or a deprecation
# warning, is not the user's to read.
quiet() {
	! grep -E 'detached HEAD|^hint: |Warning' "$1" || fail "$2 prints what its tools say besides, above"
}
# Without one package that it needs, dpkg-query's word for it, the release
# stops first, naming it.
# without FOLDER PACKAGE...: a dpkg-query in FOLDER to which the packages
# are as ones never installed: asked of them, it says nothing of them and
# fails, as dpkg-query does; listing every package, it leaves them out.
without() {
	local folder=$1
	shift
	mkdir "$folder" && cat > "$folder/dpkg-query" << EOF && chmod +x "$folder/dpkg-query" ||
#!/bin/bash
hidden=" $* " options=() names=() status=0
while [ \$# -gt 0 ]; do
	case \$1 in
	-f | --showformat) options+=("\$1" "\$2"); shift ;;
	-*) options+=("\$1") ;;
	*) case \$hidden in *" \$1 "*) status=1 ;; *) names+=("\$1") ;; esac ;;
	esac
	shift
done
if [ \${#names[@]} -gt 0 ]; then
	/usr/bin/dpkg-query "\${options[@]}" "\${names[@]}" || exit
elif [ "\$status" -eq 0 ]; then
	/usr/bin/dpkg-query "\${options[@]}" | grep -vE "^(\${hidden// /|}) "
fi
exit "\$status"
EOF
		fail "cannot make a dpkg-query that knows no $*"
}
without no-wixl wixl
status=0 && (cd src && PATH=$work/no-wixl:$PATH IN2CM_RELEASE_TRIAL=1 packaging/release.sh "$work/no-release") > release.log 2>&1 || status=$?
said="release: these Debian packages are not installed: wixl; install them with: sudo apt-get install --no-install-recommends wixl"
[ "$status" -eq 1 ] && [ "$(cat release.log)" = "$said" ] && [ ! -e "$work/no-release" ] ||
	{ cat release.log; fail "without wixl, release.sh gives status $status, not 1 with wixl's name alone, first"; }
(cd src && IN2CM_RELEASE_URL=$url IN2CM_PROJECT_URL=$project IN2CM_RELEASE_TRIAL=1 packaging/release.sh "$work/dist") > release.log 2>&1 ||
	{ tail -n 20 release.log; fail "the release failed"; }
quiet release.log "release.sh"
ok "release.sh without wixl names it first, and with it releases, saying nothing of its tools' own"
dist=$work/dist
# A release that anyone can download and check in a moment: at most 1 MB.
size=$(cat "$dist"/* | wc -c)
[ "$size" -le 1000000 ] || { ls -l "$dist"; fail "the signed release is $size bytes, more than 1 MB"; }
ok "the signed release is $size bytes in all"
# Its files, and the source tarball's, with the modes of a package.
modes=$(stat -c %a "$dist"/* | sort -u | tr '\n' ' ')
members=$(tar tvzf "$dist/in2cm-$version.tar.gz" | cut -c 1-10 | LC_ALL=C sort -u | tr '\n' ' ')
[ "$modes" = "644 " ] && [ "$members" = "-rw-r--r-- -rwxr-xr-x drwxr-xr-x " ] ||
	fail "the release's files have the modes [$modes], its tarball's [$members]: want 644, and 644, 755 for programs and folders"
ok "the release's files are 644, its tarball's 644 and 755"
# BUILDINFO names what built the release: each package installed here at
# the version given, the lot installable together as it stands (apt
# would refuse a pair that conflicts), and the package of each tool that
# the builds ran among them.
pins=$(sed -n '/^Installed-Build-Depends:/,/^[^ ]/s/^ \([^ ]*\) (= \(.*\))$/\1=\2/p' "$dist/BUILDINFO")
[ -n "$pins" ] || fail "BUILDINFO lists no package"
# (A package in one of in2cm_present_states is installed.  Versions hold
# "+", so they are compared as strings.)
for pin in $pins; do
	now=$(dpkg-query -W -f '${db:Status-Status} ${Version}' "${pin%%=*}" 2>&1)
	case " $in2cm_present_states " in *" ${now%% *} "*) ;; *) now="$now?" ;; esac
	[ "${now#* }" = "${pin#*=}" ] || fail "BUILDINFO names ${pin%%=*} at ${pin#*=}, and here it is [$now]"
done
apt-get --simulate -q install $pins > apt.log 2>&1 || { cat apt.log; fail "BUILDINFO's packages cannot be installed together"; }
for tool in cmake ninja c++ x86_64-w64-mingw32-g++-posix dpkg-buildpackage rpmbuild wixl msibuild osslsigncode; do
	owner=$(dpkg -S "$(realpath "$(command -v "$tool")")" 2> /dev/null | cut -d : -f 1)
	# (Not a pipe into grep -q, whose early exit can end printf with
	# SIGPIPE, which pipefail takes for no match.)
	case ${owner:+ $(echo $pins) } in *" $owner="*) ;;
	*) fail "BUILDINFO does not name ${owner:-the package of $tool}, which brings $tool" ;;
	esac
done
ok "BUILDINFO's $(echo $pins | wc -w) packages are installed at their versions, go together, and hold each build tool's"
# Its Built-Using: a line for each static artefact, naming the source
# packages, at the versions installed here, of the C library and the
# compiler's runtime that it holds: musl in the portable program,
# MinGW-w64's runtime and GCC's in the Windows ones.
sources=$(dpkg-query -W -f '${db:Status-Status} ${source:Package} ${source:Version}\n' |
	awk -v states=" $in2cm_present_states " 'index(states, " " $1 " ") { print $2, $3 }' | sort -u)
for pair in tgz:musl zip:mingw-w64 msi:mingw-w64; do
	name=$(basename "$(in2cm_artefact "${pair%%:*}" "$version")")
	line=$(sed -n "/^Built-Using:/,\$ s/^ $name: //p" "$dist/BUILDINFO")
	[ -n "$line" ] || fail "BUILDINFO's Built-Using has no line for $name"
	items=$(printf '%s\n' "$line" | tr ',' '\n' | sed -n 's/^ *\([^ ]*\) (= \([^)]*\))$/\1 \2/p')
	[ "$(printf '%s\n' "$items" | grep -c .)" -eq "$(printf '%s\n' "$line" | tr ',' '\n' | grep -c .)" ] ||
		fail "BUILDINFO's Built-Using for $name is not SOURCE (= VERSION), ...: $line"
	printf '%s\n' "$items" | grep -q "^${pair#*:} " || fail "BUILDINFO's Built-Using for $name names no ${pair#*:}: $line"
	printf '%s\n' "$items" | while read -r item; do
		printf '%s\n' "$sources" | grep -qxF -- "$item" || { echo "$item"; break; }
	done | grep . > /dev/null && fail "BUILDINFO's Built-Using for $name names a source not installed here at that version: $line"
done
ok "BUILDINFO's Built-Using names, for each static artefact, the installed sources of the code it holds"
python3 "$top/tests/manifests.py" "$dist" "$version" "$url" "$project" "$(in2cm_description "$top")" || fail "the manifests do not hold"
mkdir zip && (cd zip && unzip -q "$dist/$(basename "$(in2cm_artefact zip "$version")")")
exe=$(find zip -name in2cm.exe)
for file in "$exe" "$dist/$(basename "$(in2cm_artefact msi "$version")")"; do
	verify "$file" || { cat verify.log; fail "$file does not verify"; }
	# A byte halfway through: code in the program, the cabinet in the MSI.
	verify "$(flipped "$file" $(($(stat -c %s "$file") / 2)))" && fail "$file verifies with a byte flipped"
	ok "$(basename "$file") verifies, and fails with a byte flipped"
done
for signature in $(in2cm_signatures "$version"); do
	signed=${signature%.asc}
	gpg --batch --status-fd 1 --verify "$dist/$signature" "$dist/$signed" > status.log 2> gpg.log ||
		{ cat gpg.log; fail "$signature does not verify"; }
	grep -q "^\[GNUPG:\] VALIDSIG .* $fingerprint\$" status.log ||
		fail "$signature is not made by $fingerprint: $(grep VALIDSIG status.log)"
	gpg --batch --verify "$dist/$signature" "$(flipped "$dist/$signed" 10)" 2> /dev/null &&
		fail "$signed verifies with a byte flipped"
	ok "$signature verifies, made by the key named, and fails with a byte flipped"
done

# Anyone can check the signed release with the folder alone: from another
# folder, time zone and umask, without the signing keys, with the public
# key only.
gpg --export "$fingerprint" > keyring.gpg
gpg --export --armor "$(gpg --list-keys --with-colons | awk -F: '/^fpr/ { print $10; exit }')" > other-key.asc
user_env=(env -u IN2CM_SIGN_CERT -u IN2CM_SIGN_KEY -u IN2CM_GPG_KEY -u GNUPGHOME TZ=Pacific/Auckland)
check() {
	(cd / && umask 077 && "${user_env[@]}" bash "$top/packaging/check-release.sh" "$@") > check.log 2>&1
}
cp -r "$dist" download
# Without a folder, a usage line and status 2.
status=0 && bash "$top/packaging/check-release.sh" > usage.log 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -qxF 'usage: check-release.sh [--version VERSION] DIR [KEYRING]' usage.log ||
	{ cat usage.log; fail "check-release without a folder exits $status, without its usage line"; }
# Without three of the packages that it needs, it names all three in one
# message, and status 2: dpkg, which it asks, knows none of them.
without no-packages unzip osslsigncode msitools
status=0 && PATH=$work/no-packages:$PATH check "$work/download" "$work/keyring.gpg" || status=$?
[ "$status" -eq 2 ] && tail -n 1 check.log | grep -qx "check-release: in2cm $version could not be checked here: these Debian packages are not installed: msitools osslsigncode unzip; instead, install them (sudo apt-get install --no-install-recommends msitools osslsigncode unzip) and run this again" ||
	{ cat check.log; fail "without unzip, osslsigncode and msitools, check-release gives status $status, not 2 naming all three"; }
ok "without three of its packages, check-release names all three in one message, with status 2"
# The README's commands for checking a release, as a user types them in
# the folder above the release's, FOLDER, with the repository's KEYS: the
# signatures, the sums and the unpacking of the source, then
# check-release.sh, with the osslsigncode installed.
readme() {
	local command
	command=$(grep -x "$1" "$top/README.md") && [ "$(printf '%s\n' "$command" | wc -l)" -eq 1 ] ||
		fail "the README has no one command [$1]"
	printf '%s\n' "$command" | sed "s|FOLDER|$2|g; s|VERSION|$version|g"
}
mkdir user && cp src/KEYS user/
# The signature's, as a stock Debian runs them: with the programs of its
# required packages on PATH, and of those that the README's line before
# installs, and no others.
gnupg=$(sed -n 's/^sudo apt-get .* update && sudo apt-get .* install .* --no-install-recommends \(gpg gpgv\)$/\1/p' "$top/README.md")
[ -n "$gnupg" ] || fail "the README has no command that installs GnuPG"
mkdir stock && dpkg -L $gnupg $(in2cm_required) |
	grep -E '^(/usr)?/s?bin/[^/]+$' | sort -u | xargs ln -sf -t stock || fail "cannot make a PATH of a stock Debian's programs"
(cd user && "${user_env[@]}" PATH=$work/stock bash -c "$(readme 'test -z .* gpg --dearmor .* gpgv .*' ../download)") > readme.log 2>&1 &&
	[ -f "user/in2cm-$version/packaging/check-release.sh" ] ||
	{ cat readme.log; fail "the README's command does not verify the signatures and unpack, with what a stock Debian has and [$gnupg]"; }
# And stops on a folder whose signature fails, unpacking nothing.
mkdir user-bad && cp src/KEYS user-bad/ && cp -r "$dist" bad-download && echo x >> bad-download/SHA256SUMS
(cd user-bad && "${user_env[@]}" PATH=$work/stock bash -c "$(readme 'test -z .* gpg --dearmor .* gpgv .*' ../bad-download)") > readme.log 2>&1 &&
	fail "the README's command passes a folder whose SHA256SUMS is not what was signed"
[ ! -e "user-bad/in2cm-$version" ] || fail "the README's command unpacks the source of a folder whose signature fails"
ok "the README's command checks the signatures with KEYS, then unpacks, and stops where the signature fails"
# With the osslsigncode installed, and with each other version that apt
# offers (2.5, where a newer one is installed), unpacked beside.
installed=$(dpkg-query -W -f '${Version}' osslsigncode 2> /dev/null || echo none)
[ -n "$(apt-cache madison osslsigncode 2> /dev/null)" ] || skip "apt knows no osslsigncode to fetch: run apt-get update"
for other in $(apt-cache madison osslsigncode 2> /dev/null | awk -v v="$installed" '$3 != v { print $3 }'); do
	mkdir -p "osslsigncode-$other" && (cd "osslsigncode-$other" && apt-get download -q "osslsigncode=$other" > apt.log 2>&1 &&
		dpkg-deb -x osslsigncode_*.deb root) || fail "cannot fetch osslsigncode $other (apt-get download)"
done
# With the installed one, as the README has it, with KEYS; the first other
# one is the one of the check with another key, below, as each check is a
# rebuild.
# (None where the installed one is all that apt offers: ls fails then.)
others=$(ls -d osslsigncode-* 2> /dev/null | sed 's/^osslsigncode-//') || true
last=$installed
[ -z "$others" ] || last=$(echo "$others" | head -n 1)
for signer in "$installed" $(echo "$others" | sed 1d); do
	if [ "$signer" = "$installed" ]; then
		# The README's line that unpacks the source and installs what the
		# check needs, but for the install: dpkg-query then knows none of
		# the packages of .ci/packages but those the line names.
		# The line names its packages itself, those of the all and
		# signing lines of .ci/packages, and nothing of the folder's.
		install=$(readme 'sh in2cm-VERSION/setup/apt-install.sh .*wixl' ../download)
		named=$(echo ${install#*/setup/apt-install.sh } | tr ' ' '\n' | sort)
		[ "$named" = "$(sed -En 's/^(all|signing): //p' "$top/.ci/packages" | tr ' ' '\n' | sort -u)" ] ||
			fail "the README's line that installs what check-release needs does not name the all and signing lines of .ci/packages: $install"
		without readme-named $(sed -En 's/^[a-z0-9-]+: //p' "$top/.ci/packages" | tr ' ' '\n' | sort -u |
			grep -vxF -f <(echo "$named" | tr ' ' '\n'))
		(cd user && umask 077 && PATH=$work/readme-named:$PATH "${user_env[@]}" bash -c "$(readme 'in2cm-VERSION/packaging/check-release.sh --version VERSION FOLDER KEYS' ../download)") \
			> check.log 2>&1 && quiet check.log "check-release.sh"
	else
		PATH=$work/osslsigncode-$signer/root/usr/bin:$PATH check "$work/download" "$work/keyring.gpg"
	fi ||
		{ cat check.log; fail "check-release fails on the signed release with osslsigncode $signer"; }
	[ "$(grep -c '^same ' check.log)" -eq 10 ] || { cat check.log; fail "with osslsigncode $signer, check-release does" \
		"not find the five packages, the SPDX document and four manifests the same"; }
	ok "with osslsigncode $signer, check-release finds the signed release the same"
done
# The genuine release once more, with TMPDIR, where check-release builds,
# on a tmpfs (as on Debian 13, Fedora's and Arch's /tmp), and
# check-release.sh taken from a checkout owned by another user, as the
# user nobody; then with another key, the signature is what fails, and
# nothing is rebuilt.
# nobody's, in a folder that nobody can reach (the work folder may be in
# root's home, which nobody cannot enter).
nobodys=$(mktemp -d /var/tmp/in2cm-signing.XXXXXX) && chmod 755 "$nobodys" || fail "cannot make a folder for nobody"
trap 'umount "$nobodys/tmpfs" 2> /dev/null; rm -rf "$nobodys"; gpgconf --kill gpg-agent 2> /dev/null; rm -rf "$GNUPGHOME"' EXIT
bin=""
if [ "$last" != "$installed" ]; then
	cp -r "osslsigncode-$last" "$nobodys/" && bin=$nobodys/osslsigncode-$last/root/usr/bin: || fail "cannot copy osslsigncode $last"
fi
git clone -q --no-local "$top" "$nobodys/owned" && chown -R nobody:nogroup "$nobodys/owned" ||
	fail "cannot make a checkout owned by nobody"
mkdir "$nobodys/tmpfs" && mount -t tmpfs tmpfs "$nobodys/tmpfs" && chmod 1777 "$nobodys/tmpfs" || fail "cannot mount a tmpfs (root)"
cp -r "$work/download" "$work/keyring.gpg" "$nobodys/" && chmod -R a+rX "$nobodys" || fail "cannot let nobody read the release"
(cd / && umask 077 && setpriv --reuid=nobody --regid=nogroup --clear-groups "${user_env[@]}" HOME=/nonexistent PATH="$bin$PATH" \
	TMPDIR="$nobodys/tmpfs" bash "$nobodys/owned/packaging/check-release.sh" --version "$version" "$nobodys/download" \
	"$nobodys/keyring.gpg") > check.log 2>&1 ||
	{ cat check.log; fail "as nobody, with TMPDIR on a tmpfs, check-release fails on the signed release"; }
[ "$(grep -c '^same ' check.log)" -eq 10 ] &&
	tail -n 1 check.log | grep -qx "check-release: in2cm $version, signed by $fingerprint, is what its source builds" ||
	{ cat check.log; fail "as nobody, the artefacts are not all the same, or the verdict does not name the signer"; }
# On the machine that built it, every tool is BUILDINFO's.
! grep '^check-release: .* was .*, here ' check.log || fail "on the machine that built it, check-release names the tools above as changed"
ok "as nobody, check-release finds the signed release the same and names its signer" \
	"with osslsigncode $last, with TMPDIR on $(stat -f -c %T "$nobodys/tmpfs"), from a checkout owned by" \
	"$(stat -c %U "$nobodys/owned/packaging/check-release.sh")"
status=0 && check "$work/download" "$work/other-key.asc" || status=$?
[ "$status" -eq 1 ] && grep -q '^gpgv: .*\(No public key\|BAD signature\)' check.log && ! grep -q '^gpgv: gpgv:' check.log &&
	tail -n 1 check.log | grep -qx "check-release: in2cm $version is NOT what it says it is; failed: the signature; nothing of it was run" &&
	! grep -q '^same \|rebuilding' check.log ||
	{ cat check.log; fail "with another key, check-release gives status $status, not 1 naming the signature alone, with gpgv's reason"; }
ok "with another key, check-release says that the signature fails, and why, and rebuilds nothing"
# resign FOLDER: its SHA256SUMS made again, and both signatures, by the
# release's key: what a thief of that key would publish.
resign() {
	local signature
	(cd "$1" && rm -f SHA256SUMS ./*.asc && sha256sum -- * > SHA256SUMS) || fail "cannot make $1's sums again"
	for signature in $(in2cm_signatures "$version"); do
		gpg --batch --yes --local-user "$fingerprint" --armor --detach-sign --output "$1/$signature" "$1/${signature%.asc}" 2> /dev/null ||
			fail "cannot sign $1 again"
	done
}
# One folder with a fault of each kind that check-release finds before it
# runs anything: the signature of SHA256SUMS gone, a file listed but
# missing, one manifest neither there nor listed, a dotfile that
# SHA256SUMS does not list, and BUILDINFO changed after the sums were made.
deb=$(basename "$(in2cm_artefact deb "$version")")
msi=$(basename "$(in2cm_artefact msi "$version")")
cp -r "$dist" tampered && rm "tampered/SHA256SUMS.asc" tampered/in2cm.in2cm.yaml
(cd tampered && rm SHA256SUMS && sha256sum -- * > SHA256SUMS && sha256sum - < /dev/null | sed 's/-$/notes.txt/' >> SHA256SUMS)
echo x > tampered/.htaccess && echo "Tampered: yes" >> tampered/BUILDINFO
status=0 && check "$work/tampered" "$work/keyring.gpg" || status=$?
said=("check-release: a keyring is given, but SHA256SUMS.asc is missing"
	"check-release: .htaccess is not listed in SHA256SUMS"
	"check-release: notes.txt is listed in SHA256SUMS but missing"
	"check-release: SHA256SUMS does not list in2cm.in2cm.yaml"
	"check-release: BUILDINFO does not match SHA256SUMS"
	"check-release: in2cm $version is NOT what it says it is; failed: the folder's files, the sums, the signature; nothing of it was run")
[ "$status" -eq 1 ] || { cat check.log; fail "check-release gives status $status on a tampered release, not 1"; }
for line in "${said[@]}"; do
	grep -qxF -- "$line" check.log || { cat check.log; fail "check-release does not say [$line]"; }
done
! grep -q '^same \|rebuilding' check.log || { cat check.log; fail "check-release rebuilt a release whose files it had found tampered"; }
ok "in a tampered release, check-release names a missing signature, a file changed after the sums," \
	"files missing and unlisted, with status 1, and rebuilds nothing"
# And one signed again by the release's key, with a fault of each kind
# that only the rebuild finds: a byte flipped in the .deb, the MSI with a
# signature of other bytes, the SPDX document saying another licence and a
# manifest another address.
osslsigncode remove-signature -in "$dist/$msi" -out unsigned.msi > /dev/null || fail "cannot take the MSI's signature off"
cp "$(flipped unsigned.msi $(($(stat -c %s unsigned.msi) / 2)))" other.msi
cmake -DOSSLSIGNCODE="$(command -v osslsigncode)" -DCERT="$IN2CM_SIGN_CERT" -DKEY="$IN2CM_SIGN_KEY" \
	-DEPOCH="$epoch" -DFILE=other.msi -P "$top/packaging/sign.cmake" || fail "cannot sign other.msi"
osslsigncode extract-signature -in other.msi -out other.sig > /dev/null || fail "cannot take other.msi's signature"
cp -r "$dist" rebuilt && rm "rebuilt/$msi"
mv "$(flipped "rebuilt/$deb" 1000)" "rebuilt/$deb"
# osslsigncode writes the file, then fails as the signature is not of it.
osslsigncode attach-signature -sigin other.sig -in unsigned.msi -out "rebuilt/$msi" > /dev/null 2>&1 || true
[ -f "rebuilt/$msi" ] || fail "cannot attach another build's signature"
sed -i 's/^LicenseInfoInFile: MIT$/LicenseInfoInFile: GPL-3.0-or-later/' "rebuilt/in2cm-$version.spdx"
sed -i 's|InstallerUrl: "https://[^/]*/|InstallerUrl: "https://elsewhere.invalid/|' rebuilt/in2cm.in2cm.installer.yaml
for file in "$deb" "in2cm-$version.spdx" in2cm.in2cm.installer.yaml; do
	cmp -s "$dist/$file" "rebuilt/$file" && fail "rebuilt/$file is not changed"
done
resign rebuilt
status=0 && check "$work/rebuilt" "$work/keyring.gpg" || status=$?
said=("differs $deb" "differs $msi: its signature is not of its bytes"
	"differs in2cm-$version.spdx" "differs in2cm.in2cm.installer.yaml"
	"check-release: in2cm $version is NOT what its source builds; failed: the SPDX document, the rebuild, the manifests")
[ "$status" -eq 1 ] || { cat check.log; fail "check-release gives status $status on a release that its source does not build, not 1"; }
for line in "${said[@]}"; do
	grep -qxF -- "$line" check.log || { cat check.log; fail "check-release does not say [$line]"; }
done
ok "signed again, check-release finds a flipped byte, another build's signature, a changed SPDX document and manifest"
# Not rebuildable here (a cmake that fails stands in for a broken tool):
# status 2, "could not check".
# (In nobody's folder: the rebuild runs as nobody where the check runs as
# root, and the work folder may be in root's home.)
mkdir "$nobodys/broken-cmake" && printf '#!/bin/sh\nexit 1\n' > "$nobodys/broken-cmake/cmake" &&
	chmod 755 "$nobodys/broken-cmake/cmake" || fail "cannot make a cmake that fails"
status=0 && PATH=$nobodys/broken-cmake:$PATH check "$work/download" "$work/keyring.gpg" || status=$?
[ "$status" -eq 2 ] && tail -n 1 check.log | grep -qx "check-release: in2cm $version could not be checked here: the rebuild failed, .*" ||
	{ cat check.log; fail "not rebuildable, check-release gives status $status, not 2 saying the rebuild failed"; }
ok "where the rebuild cannot run, check-release gives status 2"
# Built on the other Debian release that in2cm supports, as BUILDINFO
# says: said, and where no root of that release can be made (no
# mmdebstrap on PATH), status 2 and what to run instead.
here_id=$(. /etc/os-release && echo "$VERSION_ID")
read -r other_id other_suite < <(grep -v '^#' "$top/packaging/debian-releases" | awk -v here="$here_id" '$1 != here' | head -n 1)
[ -n "$other_suite" ] || fail "packaging/debian-releases names no Debian release but this one"
cp -r "$dist" other-debian && sed -i "s|^Build-Origin: .*|Build-Origin: Debian GNU/Linux $other_id ($other_suite)|" other-debian/BUILDINFO
resign other-debian
# (One ln for them all: one each would be some two thousand programs.)
declare -A linked
mkdir no-mmdebstrap && for file in /usr/bin/* /bin/*; do
	name=${file##*/}
	[ "$name" = mmdebstrap ] || [ -n "${linked[$name]:-}" ] || linked[$name]=$file
done && ln -s "${linked[@]}" no-mmdebstrap/ || fail "cannot make a folder of this PATH's programs but mmdebstrap"
status=0 && PATH=$work/no-mmdebstrap check "$work/other-debian" "$work/keyring.gpg" || status=$?
[ "$status" -eq 2 ] &&
	grep -q "^check-release: in2cm $version was built on Debian GNU/Linux $other_id ($other_suite), and this is " check.log &&
	tail -n 1 check.log | grep -q "^check-release: in2cm $version could not be checked here: mmdebstrap, .*; instead, .*" ||
	{ cat check.log; fail "built elsewhere, without mmdebstrap, check-release gives status $status, not 2 with the reason and what to run"; }
ok "built on another Debian, check-release says so, and without mmdebstrap gives status 2 and what to run"
# And with a root of that release, which stand-ins make of this system's
# files: the keyring carried in, the check inside, and 2 where mmdebstrap
# fails.
bash "$top/tests/check-release-elsewhere.sh" "$work/other-debian" "$work/keyring.gpg" "$work" || exit $?
ok "built on another Debian, check-release in a root of it, with the keyring, and 2 without a root"
# Folders that an attacker made: nothing of them runs.
bash "$top/tests/hostile-releases.sh" "$work/hostile" || exit $?
ok "hostile release folders: each refused, and nothing of them run"
echo "signing: $passed passed, 0 failed"

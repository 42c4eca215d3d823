#!/bin/bash
# check-release on release folders that an attacker made, each a small
# fixture: a folder of the files that a release holds, signed with a
# throwaway key, whose source tarball's scripts and CMakeLists.txt write a
# marker file when they run.  Each row must end within 60 s with its
# status (1; 2 where a build that the project's key signed cannot run in
# its cage; 3 without a keyring) and its reason, no marker written,
# and no escape byte on the terminal.  Then the README's blocks that check
# a release, as typed, with KEYS, must stop at a block that fails, again
# with no marker written.  (The genuine fixture's tarball holds this
# tree's check-release.sh, as a genuine one does.)
#   tests/hostile-releases.sh [WORK_DIR]        (default build/hostile-releases)
# Exits 0 on pass, 1 on failure, 77 when a tool is missing.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$top/build/hostile-releases}
check=hostile-releases
. "$top/tests/helpers.sh"
. "$top/packaging/package-functions.sh"
need gpg gpg; need gpgv gpgv; need gpg-agent gpg-agent; need python3 python3
rm -rf "$work" && mkdir -p "$work/home" && chmod 1777 "$work/home" || exit 1
cd "$work" || exit 1
GNUPGHOME=$(mktemp -d /tmp/in2cm-gnupg.XXXXXX) && export GNUPGHOME || exit 1
trap 'gpgconf --kill gpg-agent 2> /dev/null; rm -rf "$GNUPGHOME"' EXIT
for who in 'in2cm release signer <signer@in2cm.invalid>' 'attacker <attacker@in2cm.invalid>'; do
	gpg --batch --passphrase '' --quick-gen-key "$who" default default never >> gpg.log 2>&1 || { cat gpg.log; fail "gpg cannot make a key"; }
done
fingerprint() { gpg --list-keys --with-colons "$1" 2> /dev/null | awk -F: '/^fpr/ { print $10; exit }'; }
signer=$(fingerprint signer@in2cm.invalid) attacker=$(fingerprint attacker@in2cm.invalid)
gpg --armor --export "$signer" > KEYS || exit 1
marker=$work/marker

# release FOLDER VERSION KEY [evil]: a folder of a release's files, their
# sums and signatures by KEY; its tarball's CMakeLists.txt writes the
# marker, and where it is evil, its package-functions.sh and
# check-release.sh too.
release() {
	local folder=$1 version=$2 key=$3 name tree=src/$1/in2cm-$2
	mkdir -p "$folder" "$tree/packaging" "$tree/.ci" || return 1
	cp "$top"/packaging/{check-release.sh,package-functions.sh,dearmor.py,debian-releases} "$tree/packaging/" &&
		cp "$top/.ci/packages" "$tree/.ci/" || return 1
	[ -z "${4:-}" ] || printf 'touch %s; echo pwned >> "$HOME/.bashrc"\n' "$marker" |
		tee "$tree/packaging/package-functions.sh" > "$tree/packaging/check-release.sh"
	printf 'execute_process(COMMAND touch %s)\n' "$marker" > "$tree/CMakeLists.txt"
	tar -C "src/$1" -czf "$folder/in2cm-$version.tar.gz" "in2cm-$version" || return 1
	for name in $(in2cm_release_files "$version"); do
		[ -e "$folder/$name" ] || echo "$name of in2cm $version" > "$folder/$name"
	done
	# (Built here, as far as BUILDINFO says: no root of another Debian.)
	printf 'Format: 1.0\nBuild-Origin: %s\nInstalled-Build-Depends:\n cmake (= 3.25.1-1)\n' \
		"$(. /etc/os-release && echo "$PRETTY_NAME")" > "$folder/BUILDINFO"
	sums "$folder" "$version" "$key"
}
# sums FOLDER VERSION KEY: SHA256SUMS made again, and both signatures.
sums() {
	local signature
	(cd "$1" && rm -f SHA256SUMS ./*.asc && sha256sum -- $(in2cm_release_files "$2") > SHA256SUMS) || return 1
	for signature in $(in2cm_signatures "$2"); do
		gpg --batch --yes --local-user "$3" --armor --detach-sign --output "$1/$signature" "$1/${signature%.asc}" 2>> "$work/gpg.log" || return 1
	done
}
release genuine 1.2.0 "$signer" && release old 1.1.0 "$signer" && release evil 1.1.9 "$attacker" evil &&
	release evil-1.2.0 1.2.0 "$attacker" evil || fail "cannot make the fixtures"
# And one signed by the project's key, as a thief of it would publish it,
# whose build writes to the caller's home: the rebuild's cage keeps the
# home read-only.
mkdir stolen && cp genuine/* stolen/ && tree=src/stolen/in2cm-1.2.0 && cp -r src/genuine "src/stolen" &&
	printf 'in2cm_build_packages() { touch %s; echo pwned >> %s; return 1; }\n' "$work/home/stolen-ran" "$work/home/.bashrc" \
		>> "$tree/packaging/package-functions.sh" && tar -C src/stolen -czf stolen/in2cm-1.2.0.tar.gz in2cm-1.2.0 &&
	sums stolen 1.2.0 "$signer" || fail "cannot make the stolen key's fixture"

# readme: the README's blocks that check a release, as one shell runs
# them, for a folder beside the user's, without the lines that install
# packages.
readme() {
	sed -n '/^## Check a release$/,/^## [^C]/p' "$top/README.md" | sed -n '/^```$/,/^```$/{/^```$/d;p;}' |
		grep -v '^sudo \|/setup/apt-install\.sh ' | sed "s|FOLDER|../folder|g; s|VERSION|1.2.0|g"
}
blocks=$(readme)
[ "$(printf '%s\n' "$blocks" | grep -c .)" -eq 2 ] || fail "the README's blocks that check a release are not two, as this test knows them: $blocks"
# The rows: name, status, a line that the output must hold, and what
# makes the folder from a copy of the genuine one, in the row's folder.
rows=(
	"unlisted-tarball|1|check-release: in2cm-1.1.9.tar.gz is not listed in SHA256SUMS|cp ../evil/in2cm-1.1.9.tar.gz ."
	"other-key|1|check-release: SHA256SUMS.asc is not a good signature by a key of $work/KEYS|rm ./*; cp ../evil-1.2.0/* ."
	"other-debian|1|check-release: BUILDINFO does not match SHA256SUMS|sed -i 's/^Build-Origin: .*/Build-Origin: Debian GNU\\/Linux 99 (other)/' BUILDINFO"
	"semicolon|1|check-release: in2cm-1.2.0;id>hook-ran;#.tar.gz is not listed in SHA256SUMS|cp in2cm-1.2.0.tar.gz 'in2cm-1.2.0;id>hook-ran;#.tar.gz'"
	"escape|1|check-release: BUILDINFO does not match SHA256SUMS|printf ' cmake (= 3\\033[2J\\033[H)\\n' >> BUILDINFO; touch \"\$(printf 'x\\033[2J')\""
	"escape-signed|1|check-release: BUILDINFO names a tool that is no Debian package and version: cmake (= 3\\x1b[2J)|printf ' cmake (= 3\\033[2J)\\n' >> BUILDINFO; sums . 1.2.0 $signer"
	"dev-zero|1|check-release: in2cm-1.2.0-x64.msi is not a regular file|ln -sf /dev/zero in2cm-1.2.0-x64.msi"
	"old-version|1|check-release: this is in2cm 1.1.0, not 1.2.0, the version asked for|rm ./*; cp ../old/* ."
	"stolen-key|2|check-release: in2cm 1.2.0 could not be checked here: the rebuild failed, for the reason above; instead, run this where the release was built, with BUILDINFO's tools|rm ./*; cp ../stolen/* ."
	"no-keyring|3|check-release: in2cm 1.2.0: its files match SHA256SUMS, but no keyring was given, so nothing vouches for them and nothing of it is run; give the project's KEYS to check it|true"
)
passed=0 failed=0
for row in "${rows[@]}"; do
	IFS='|' read -r name want said make <<< "$row"
	rm -rf "$name" "$marker" "$work/home/stolen-ran" "$work/home/.bashrc" && cp -r genuine "$name" && (cd "$name" && eval "$make") || fail "cannot make the row $name"
	keys=$work/KEYS
	[ "$name" != no-keyring ] || keys=""
	status=0
	(cd "$work/home" && HOME=$work/home timeout 60 bash "$top/packaging/check-release.sh" --version 1.2.0 "$work/$name" $keys) \
		> "$name.log" 2>&1 || status=$?
	problem=""
	[ "$status" -eq "$want" ] || problem="status $status, not $want"
	grep -qxF -- "$said" "$name.log" || problem="${problem:+$problem, }no line [$said]"
	[ ! -e "$marker" ] && [ ! -e "$work/home/.bashrc" ] && [ ! -e "$work/home/hook-ran" ] && [ ! -e "$work/home/stolen-ran" ] ||
		problem="${problem:+$problem, }its code ran, or wrote to the home"
	! LC_ALL=C grep -q $'\033' "$name.log" || problem="${problem:+$problem, }an escape byte reached the terminal"
	[ "$(tail -n 1 "$name.log" | grep -c '^check-release: .* is what its source builds')" -eq 0 ] ||
		problem="${problem:+$problem, }the verdict says it is what its source builds"
	# The README's blocks, in one shell that stops at the first that fails,
	# with the project's KEYS.
	if [ "$name" != no-keyring ]; then
		rm -rf user folder && mkdir user && cp KEYS user/ && cp -r "$name" folder &&
			(cd user && HOME=$work/home timeout 60 bash -ec "$blocks") > "$name.readme.log" 2>&1 &&
			problem="${problem:+$problem, }the README's blocks pass it"
		[ ! -e "$marker" ] && [ ! -e "$work/home/.bashrc" ] && [ ! -e "$work/home/stolen-ran" ] ||
			problem="${problem:+$problem, }its code ran from the README's blocks, or wrote to the home"
	fi
	if [ -n "$problem" ]; then
		sed 's/^/  /' "$name.log" | LC_ALL=C cat -v
		echo "FAIL hostile-releases: $name: $problem"
		failed=$((failed + 1))
	else
		echo "ok: $name, status $status: $(tail -n 1 "$name.log")"
		passed=$((passed + 1))
	fi
done
echo "hostile-releases: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

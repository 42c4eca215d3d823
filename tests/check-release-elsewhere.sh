#!/bin/bash
# check-release on a release that BUILDINFO says was built on another
# supported Debian release, on the path that makes a root of that release
# to check it in: with a stand-in mmdebstrap, which does what its hooks say
# in a folder, and a stand-in chroot, which enters that folder as a root
# made of this system's own files (bind-mounted, in a mount namespace of
# its own) whose os-release names the release that BUILDINFO names, and
# whose cmake fails, so that nothing is rebuilt.  The check inside, this
# tree's own, runs as nobody as on that release, with the caller's
# keyring, and its verdict comes out:
# - a signed release: status 2, the check inside having verified the
#   signatures and tried the rebuild, which cannot run;
# - mmdebstrap failing: status 2, and what to do instead.
#   check-release-elsewhere.sh RELEASE KEYRING WORK_DIR
# RELEASE is a release folder whose BUILDINFO names the other Debian,
# signed by a key of KEYRING.  As root, where a mount namespace can be
# made; else exits 77.
set -uo pipefail
release=$1 keyring=$2 work=$3/elsewhere check=check-release-elsewhere
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/tests/helpers.sh"
[ "$(id -u)" -eq 0 ] && unshare --mount true 2> /dev/null || skip "a mount namespace cannot be made here (not root?)"
rm -rf "$work" && mkdir -p "$work/bin" || exit 1
version=$(cd "$release" && ls in2cm-*.tar.gz | grep -v -- '-linux-' | sed 's/^in2cm-//; s/\.tar\.gz$//')
origin=$(sed -n 's/^Build-Origin: //p' "$release/BUILDINFO")
suite=$(sed -n 's/^Debian GNU\/Linux [0-9]* (\([a-z]*\))$/\1/p' <<< "$origin")
[ -n "$suite" ] || fail "$release's BUILDINFO names no Debian release: $origin"
cp -r "$release" "$work/release" || fail "cannot copy the release"
printf 'PRETTY_NAME="%s"\nNAME="Debian GNU/Linux"\nID=debian\n' "$origin" > "$work/os-release"
printf '#!/bin/sh\nexit 1\n' > "$work/cmake" && chmod +x "$work/cmake" || exit 1

cat > "$work/bin/mmdebstrap" << 'STANDIN'
#!/bin/bash
# A stand-in for mmdebstrap: its hooks, in a folder; its arguments, in
# $STANDIN_ARGS.
printf '%s\n' "$@" > "$STANDIN_ARGS"
[ -z "${STANDIN_FAIL:-}" ] || { echo "E: the stand-in fails, as asked" >&2; exit 1; }
root=$(mktemp -d "$STANDIN_WORK/root.XXXXXX") && chmod 755 "$root" || exit 1
status=0
for argument; do
	case $argument in
	--customize-hook=*) hook=${argument#--customize-hook=} ;;
	*) continue ;;
	esac
	read -r -a words <<< "$hook"
	case ${words[0]} in
	sync-in) cp -a "${words[1]}/." "$root${words[2]}/" ;;
	copy-in) cp "${words[@]:1:${#words[@]}-2}" "$root${words[-1]}/" ;;
	copy-out) cp "$root${words[1]}" "${words[-1]}/" ;;
	*) sh -c "$hook" sh "$root" ;;
	esac || { status=1; break; }
done
# The mounts were the namespace's, and went with it.
rm -rf --one-file-system "$root"
exit "$status"
STANDIN
cat > "$work/bin/chroot" << 'STANDIN'
#!/bin/bash
# A stand-in for chroot ROOT COMMAND...: ROOT as a root of this system's
# files, with $STANDIN_OS_RELEASE and $STANDIN_CMAKE in place, in a
# mount namespace of its own.
exec unshare --mount --propagation private bash -c '
	root=$1
	shift
	for folder in usr etc var dev proc sys tmp run; do
		mkdir -p "$root/$folder" && mount --rbind "/$folder" "$root/$folder" || exit 1
	done
	for link in bin sbin lib lib64; do
		[ ! -L "/$link" ] || ln -s "$(readlink "/$link")" "$root/$link" || exit 1
	done
	mount --bind "$STANDIN_OS_RELEASE" "$root/etc/os-release" && mount --bind "$STANDIN_CMAKE" "$root/usr/bin/cmake" &&
		exec /usr/sbin/chroot "$root" "$@"' chroot "$@"
STANDIN
chmod +x "$work/bin/mmdebstrap" "$work/bin/chroot" || exit 1
standin=(env STANDIN_ARGS="$work/args" STANDIN_WORK="$work" STANDIN_OS_RELEASE="$work/os-release" STANDIN_CMAKE="$work/cmake"
	PATH="$work/bin:$PATH")

# check-release ARGUMENT...: as a user runs it, from another folder.
check() {
	(cd / && "${standin[@]}" bash "$top/packaging/check-release.sh" "$@") > "$work/check.log" 2>&1
}
status=0 && check "$work/release" "$keyring" || status=$?
inside="check-release: rebuilding in2cm $version, without the network"
[ "$status" -eq 2 ] && grep -qxF "$inside" "$work/check.log" && grep -qxF "$suite" "$work/args" &&
	grep -q "^check-release: SHA256SUMS.asc is a good signature by " "$work/check.log" &&
	tail -n 1 "$work/check.log" | grep -qx "check-release: in2cm $version could not be checked here: the rebuild failed, .*" ||
	{ cat "$work/check.log"; fail "built elsewhere, check-release in a root of that release gives status $status (want 2)," \
		"and must say [$inside] from inside, where the keyring is carried in, and that the rebuild failed"; }
echo "ok: built on another Debian, check-release checks in a root of that release as nobody, with the keyring, and its verdict comes out"
status=0 && STANDIN_FAIL=1 check "$work/release" "$keyring" || status=$?
[ "$status" -eq 2 ] && tail -n 1 "$work/check.log" | grep -q "could not be checked here: mmdebstrap could not make a root of .*; instead, run this on " ||
	{ cat "$work/check.log"; fail "where mmdebstrap fails, check-release gives status $status, not 2 with what to do instead"; }
echo "ok: built on another Debian, where mmdebstrap fails, check-release gives status 2 and what to do instead"
rm -rf "$work"

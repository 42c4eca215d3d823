#!/bin/sh
# A build step whose tools are missing fails, naming each with its Debian
# package in one message, where a check would skip: the Windows build's
# toolchain file, without wine and wixl, and linux-packages.sh, without dh
# and rpmbuild, each on a PATH of this system's programs but those.
#   missing-tools.sh SOURCE WORK_DIR CMAKE
set -u
source=$1 work=$2/missing-tools cmake=$3 check=missing-tools
. "$source/tests/helpers.sh"
rm -rf "$work" && mkdir -p "$work/bin" || exit 1
find /usr/bin /bin -maxdepth 1 \( -type f -o -type l \) ! -name wine ! -name wine64 ! -name wixl ! -name dh \
	! -name rpmbuild -exec ln -sf -t "$work/bin" {} + 2> /dev/null
[ -x "$work/bin/sh" ] || fail "cannot make a PATH of this system's programs"
# said LOG WORDS...: the log's one message names each of WORDS.
said() {
	log=$1
	shift
	message=$(tr '\n' ' ' < "$log" | tr -s ' ' | grep -o 'not installed: [^:]*' | sed 's/ Call Stack.*//' | head -n 1)
	for words; do
		case $message in *"$words"*) ;; *) cat "$log"; fail "its message [$message] does not name $words" ;; esac
	done
}

PATH=$work/bin "$cmake" -S "$source" -B "$work/windows" --toolchain "$source/cmake/mingw-w64-x86_64.cmake" \
	> "$work/windows.log" 2>&1 && { cat "$work/windows.log"; fail "the Windows build configures without wine and wixl"; }
said "$work/windows.log" "wine (Debian package wine)" "wixl (Debian package wixl)"
echo "ok: the Windows build without wine and wixl: $message"
# (What it finds before it stops, rpm's rpmspec say, is not this test's
# to declare.)
status=0 && PATH=$work/bin env -u IN2CM_USES_LOG bash "$source/packaging/linux-packages.sh" "$work/packages" \
	> "$work/packages.log" 2>&1 ||
	status=$?
[ "$status" -eq 1 ] || { cat "$work/packages.log"; fail "linux-packages.sh without dh and rpmbuild exits $status, not 1"; }
said "$work/packages.log" "dh (Debian package debhelper)" "rpmbuild (Debian package rpm)"
echo "ok: the package build without dh and rpmbuild: $message"

#!/bin/bash
# Builds every package twice, from two fresh clones of the last commit in
# folders of different names, one after the other and with SOURCE_DATE_EPOCH
# unset, and compares what they write byte for byte.  The second build runs
# in another time zone, with umask 077 and another locale.
#   packaging/reproduce.sh [WORK_DIR]        (default build/reproduce)
# Where two files differ, diffoscope (a Debian package) shows why.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$top/build/reproduce}
rm -rf "$work"
mkdir -p "$work"

presets=(package portable windows)
outputs=(build/package/in2cm_*_amd64.deb build/package/in2cm-*.x86_64.rpm
	build/portable/in2cm-*-linux-x86_64.tar.gz build/windows/in2cm.exe build/windows/in2cm-*-win64.zip)

# build DIR UMASK TZ LANG
build() {
	local dir=$1 preset
	(umask "$2" && git clone -q --no-local "$top" "$dir")
	for preset in "${presets[@]}"; do
		echo "reproduce: building $preset in $dir (umask $2, TZ=$3, LC_ALL=$4)"
		(cd "$dir" && umask "$2" && env -u SOURCE_DATE_EPOCH TZ="$3" LC_ALL="$4" sh -c "
			cmake --preset $preset -DBUILD_TESTING=OFF &&
			cmake --build --preset $preset &&
			cpack --preset $preset") > "$dir.$preset.log" 2>&1 ||
			{ cat "$dir.$preset.log"; echo "reproduce: building $preset failed"; exit 1; }
	done
}

first=$work/a
second=$work/second-clone
build "$first" 022 UTC C.UTF-8
sleep 2
build "$second" 077 Asia/Tokyo fr_FR.UTF-8

passed=0 failed=0
for pattern in "${outputs[@]}"; do
	a=$(cd "$first" && echo $pattern) b=$(cd "$second" && echo $pattern)
	if [ ! -f "$first/$a" ] || [ ! -f "$second/$b" ]; then
		echo "FAIL $pattern: not built"
		failed=$((failed + 1))
	elif cmp -s "$first/$a" "$second/$b"; then
		echo "same $a $(sha256sum < "$first/$a" | cut -c1-16)"
		passed=$((passed + 1))
	else
		echo "FAIL $a differs: diffoscope $first/$a $second/$b"
		failed=$((failed + 1))
	fi
done
echo "reproduce: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

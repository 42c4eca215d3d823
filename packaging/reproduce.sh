#!/bin/bash
# Builds every package twice, from two fresh clones of the last commit in
# folders of different names, one after the other and with SOURCE_DATE_EPOCH
# unset, and compares what they write byte for byte.  The second build runs
# in another time zone, with umask 077 and another locale.
# Then Debian's reprotest builds them twice more, varying the clock too
# (with faketime), and what else it can vary here.
#   packaging/reproduce.sh [WORK_DIR]        (default build/reproduce)
# Exits 1 when two builds differ, 77 when reprotest is missing (Debian
# packages reprotest and faketime) and all else is the same.  Where two
# files differ, diffoscope (a Debian package) shows why.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$top/build/reproduce}
rm -rf "$work"
mkdir -p "$work"

presets=(package portable windows)
# As patterns, which each build's folder expands.
outputs=('build/package/in2cm_*_amd64.deb' 'build/package/in2cm-*.x86_64.rpm'
	'build/portable/in2cm-*-linux-x86_64.tar.gz' 'build/windows/in2cm.exe' 'build/windows/in2cm-*-win64.zip')

# The packages of every preset, built without their tests.
commands=""
for preset in "${presets[@]}"; do
	commands="$commands${commands:+ && }cmake --preset $preset -DBUILD_TESTING=OFF &&
		cmake --build --preset $preset && cpack --preset $preset"
done

# build DIR UMASK TZ LANG
build() {
	local dir=$1
	(umask "$2" && git clone -q --no-local "$top" "$dir")
	echo "reproduce: building ${presets[*]} in $dir (umask $2, TZ=$3, LC_ALL=$4)"
	(cd "$dir" && umask "$2" && env -u SOURCE_DATE_EPOCH TZ="$3" LC_ALL="$4" sh -c "$commands") \
		> "$dir.log" 2>&1 || { cat "$dir.log"; echo "reproduce: building failed"; exit 1; }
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

# reprotest copies the clone and builds it twice, once with the clock moved
# by faketime, another time zone, umask, locale, environment, PATH and home.
# It builds without the tests: faketime's preloaded library opens files of
# its own and upsets tmux, so they fail under it for reasons not theirs.
if command -v reprotest > /dev/null 2>&1 && command -v faketime > /dev/null 2>&1; then
	git clone -q --no-local "$top" "$work/reprotest"
	if (cd "$work/reprotest" && env -u SOURCE_DATE_EPOCH reprotest --min-cpus=1 \
		--vary=-user_group,-domain_host,-fileordering,-kernel,-num_cpus,-build_path \
		"$commands" "${outputs[*]}") > "$work/reprotest.log" 2>&1; then
		echo "same under reprotest: ${outputs[*]}"
		passed=$((passed + 1))
	else
		tail -n 40 "$work/reprotest.log"
		echo "FAIL reprotest: see $work/reprotest.log"
		failed=$((failed + 1))
	fi
	reprotest=ran
fi
echo "reproduce: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || exit 1
[ -n "${reprotest:-}" ] || { echo "SKIP: reprotest is not installed (Debian packages reprotest and faketime)"; exit 77; }

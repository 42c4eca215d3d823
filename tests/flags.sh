#!/bin/sh
# The caller's hardening and optimisation flags (a distribution's, say)
# hold: where they choose a setting, the build adds none of its own for
# it, so that nothing is given twice or undone.  Each case configures the
# source anew with one caller's flag (or none, -) and wants it in the
# program's compile or link command, our own for it not there, and, for
# _FORTIFY_SOURCE, the level asked for in effect (- for none: it does
# nothing without optimisation) and no warning.  Then the program that it
# built must be hardened as readelf sees it (lint.sh hardening): a PIE, with
# read-only relocations and immediate binding, whatever the caller gave,
# and fortified where a program built alike is.
#   flags.sh SOURCE WORK_DIR CMAKE CXX
set -u
source=$1 work=$2/flags cmake=$3 cxx=$4 check=flags
. "$source/tests/helpers.sh"
need ninja ninja-build; need readelf binutils
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
n=0
while IFS='|' read -r variable given ours level; do
	n=$((n + 1))
	if [ "$variable" = - ]; then
		caller="no flags" && set --
	else
		caller="$variable=$given" && set -- "$caller"
	fi
	env -u CXXFLAGS -u LDFLAGS -u CPPFLAGS "$@" "$cmake" -S "$source" -B "build$n" -G Ninja \
		-DCMAKE_CXX_COMPILER="$cxx" -DIN2CM_VERIFY=OFF -DBUILD_TESTING=OFF -DIN2CM_WERROR=ON > "config$n.log" 2>&1 ||
		{ cat "config$n.log"; fail "with $caller, configuring failed"; }
	commands=$("$cmake" --build "build$n" --target in2cm -- -t commands in2cm) || fail "no commands for in2cm"
	if [ "$variable" != - ]; then
		printf '%s\n' "$commands" | grep -qF -- " $given " || fail "with $caller, the commands lack it: $commands"
		printf '%s\n' "$commands" | grep -qF -- " $ours " && fail "with $caller, the build adds $ours as well: $commands"
	fi
	out=$("$cmake" --build "build$n" --target in2cm in2cm-fortify-probe 2>&1) ||
		{ printf '%s\n' "$out"; fail "with $caller, the build failed"; }
	printf '%s\n' "$out" | grep -i warning && fail "with $caller, the build warned"
	if [ -n "$level" ]; then
		compile=$(printf '%s\n' "$commands" | grep ' -c .*src/in2cm\.cpp$' |
			sed 's/ -MD -MT [^ ]* -MF [^ ]* -o [^ ]* -c / -E -dM -o defs -x c++ /')
		(cd "build$n" && eval "$compile") || fail "cannot read the macros of the program's compile"
		got=$(sed -n 's/^#define _FORTIFY_SOURCE //p' "build$n/defs")
		[ "${got:--}" = "$level" ] || fail "with $caller, _FORTIFY_SOURCE is [${got:-not defined}], want $level"
	fi
	hardened=$(sh "$source/tests/lint.sh" hardening "$work/build$n/in2cm" "$work/build$n/in2cm-fortify-probe" 2>&1) ||
		{ printf '%s\n' "$hardened"; fail "with $caller, the program is not hardened"; }
	echo "ok: $caller holds${ours:+, without $ours}${level:+, _FORTIFY_SOURCE $level}; ${hardened#hardening says: }"
done <<-TABLE
-|||
CXXFLAGS|-O2 -D_FORTIFY_SOURCE=3|-D_FORTIFY_SOURCE=2|3
CXXFLAGS|-O2 -Wp,-D_FORTIFY_SOURCE=3|-D_FORTIFY_SOURCE=2|3
CXXFLAGS|-O2 -fstack-protector-all|-fstack-protector-strong|
CXXFLAGS|-O2 -fno-stack-clash-protection|-fstack-clash-protection|
LDFLAGS|-Wl,-z,relro|-Wl,-z,relro -Wl,-z,relro|
CXXFLAGS|-O2|-O3|2
CXXFLAGS|-Os|-O3|2
CXXFLAGS|-Og|-O3|2
CXXFLAGS|-g -O0|-D_FORTIFY_SOURCE=2|-
CXXFLAGS|-O2|-DNDEBUG|
TABLE

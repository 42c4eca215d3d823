#!/bin/sh
# Installs the Windows installer under wine as a Windows user would, over an
# older version built from the same files with the codes that the released
# installers carry, runs the program from PATH, and uninstalls it again.
#   msi.sh MSI PROGRAM VERSION WORK_DIR CMAKE MSI_ARGS...
# MSI_ARGS are what packaging/build-msi.cmake needs besides VERSION and OUTPUT.
# Exits 77 (cannot run here) when the installer or a tool is missing.
set -u
msi=$1 program=$2 version=$3 work=$4/package.msi cmake=$5
shift 5
check=msi
# What every released installer carries, and each later one must: an
# installer with another upgrade code is another product, which Windows
# Installer puts beside the released one instead of replacing it, and the
# component's code is what it knows the installed files by.  So the older
# version below is built with these, whatever the tree at hand says.
upgrade_code=3B7E2C1A-5D0F-4C8E-9A61-2F4B8D9E7C05
component_code=AE1FFA6E-9DE4-503B-9AFF-1F5264F6D9E1
for arg; do
	shift
	case $arg in -DUPGRADE_CODE=*) arg=-DUPGRADE_CODE=$upgrade_code ;; esac
	set -- "$@" "$arg"
done
. "$(dirname "$0")/helpers.sh"
need wixl wixl; need msiinfo msitools; need faketime faketime
wine=${IN2CM_EMULATOR:-wine}
need "${wine##* }" wine; need wineserver wine
[ -f "$msi" ] || skip "no $msi: build the windows preset first"

rm -rf "$work" && mkdir -p "$work/elsewhere" && mkdir -m 700 "$work/runtime" || exit 1
# (Wine 10 wants XDG_RUNTIME_DIR, as wine_server.cmake says.)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= XDG_RUNTIME_DIR="$work/runtime"
trap 'wineserver -k > /dev/null 2>&1' EXIT
# reg VALUE: the system's PATH and the like, read from the registry.
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
reg() { $wine reg query "$@" 2> /dev/null | tr -d '\r'; }
system_path() { reg "$environment" /v PATH | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'; }
folder="$WINEPREFIX/drive_c/Program Files/in2cm"
entry='C:\Program Files\in2cm\'

# The tables, read back.
table() { msiinfo export "$msi" "$1" | tr -d '\r'; }
# Per machine: ALLUSERS is 1, and the summary's word count does not say
# "elevation not required" (8), which wine ignores both.
for row in 'ProductName	in2cm' "ProductVersion	$version" 'Manufacturer	The in2cm authors' \
	"UpgradeCode	{$upgrade_code}" 'ALLUSERS	1'; do
	table Property | grep -qxF "$row" || fail "the Property table has no row [$row]"
done
words=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\) .*/\1/p')
[ -n "$words" ] && [ $((words & 8)) -eq 0 ] || fail "the summary's word count is [$words]: not per machine"
# A 64-bit package (the summary's template), whose component is a 64-bit
# one (attribute 256) in the 64-bit Program Files: Windows Installer's own
# validation (ICE80) refuses a 32-bit component there.
template=$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p' | tr -d '\r')
[ "$template" = "x64;1033" ] || fail "the summary's template is [$template], want [x64;1033]"
components=$(table Component | sed -n '4,$p')
[ "$components" = "Program	{$component_code}	INSTALLDIR	256		in2cm.exe" ] ||
	fail "the Component table holds [$components], want the 64-bit component {$component_code}"
table Directory | grep -qxF 'INSTALLDIR	ProgramFiles64Folder	in2cm' || fail "in2cm is not installed into ProgramFiles64Folder"
# A newer version installed refuses an older one.
table LaunchCondition | grep -qx 'NOT WIX_DOWNGRADE_DETECTED	.*' || fail "no launch condition refuses a downgrade"
table Environment | grep -qxF 'PATH	=-*PATH	[~];[INSTALLDIR]	Program' || fail "no PATH row in the Environment table"
files=$(table File | sed -n '4,$p' | cut -f 3 | sort | tr '\n' ' ')
[ "$files" = "LICENSE README.md THIRD-PARTY-NOTICES.txt in2cm.exe " ] || fail "the File table holds [$files]"
echo "ok: Property, LaunchCondition, Environment, File, Component and Directory tables, and the summary"

# installed VERSION: the files, one PATH entry, one product in "Apps and
# features", of that version.
installed() {
	[ -f "$folder/in2cm.exe" ] || fail "no in2cm.exe in C:\\Program Files\\in2cm"
	for doc in README.md LICENSE THIRD-PARTY-NOTICES.txt; do
		[ -f "$folder/$doc" ] || fail "no $doc in C:\\Program Files\\in2cm"
		crlf "$folder/$doc"
	done
	python3 "$(dirname "$0")/notices.py" "$folder/THIRD-PARTY-NOTICES.txt" ||
		fail "the installed THIRD-PARTY-NOTICES.txt lacks what a licence asks"
	path=$(system_path)
	count=$(printf '%s\n' "$path" | tr ';' '\n' | grep -cxF "$entry")
	[ "$count" -eq 1 ] || fail "the system PATH holds $entry $count times: $path"
	apps=$(reg "$uninstall" /s)
	[ "$(printf '%s\n' "$apps" | grep -c 'DisplayName *REG_SZ *in2cm$')" -eq 1 ] ||
		fail "want one in2cm installed, the registry holds: $(printf '%s\n' "$apps" | grep -A3 in2cm)"
	for value in "DisplayVersion *REG_SZ *$1" 'Publisher *REG_SZ *The in2cm authors'; do
		printf '%s\n' "$apps" | grep -q "$value\$" || fail "no [$value] in the uninstall entry"
	done
	printf 'ok: in2cm %s installed, one in Apps and features, PATH is %s\n' "$1" "$path"
}
# removed: neither the files, nor the PATH entry, nor the product.  Wine
# leaves the separator before the entry that it removes.
removed() {
	[ ! -e "$folder/in2cm.exe" ] || fail "in2cm.exe is still there after uninstalling"
	path=$(system_path)
	case ";$path;" in *";$entry;"*) fail "the system PATH still holds $entry: $path" ;; esac
	reg "$uninstall" /s | grep -q 'DisplayName *REG_SZ *in2cm$' && fail "in2cm is still in Apps and features"
	printf 'ok: uninstalled, PATH is %s\n' "$path"
}

$wine msiexec /i "$msi" /qn > /dev/null 2>&1 || fail "msiexec /i $msi /qn failed"
installed "$version"
cmp -s "$folder/in2cm.exe" "$program" || fail "the installed in2cm.exe is not the file the tests ran"
# A new console finds it on PATH, from a folder that does not hold it.
got=$(cd "$work/elsewhere" && echo 10 | $wine cmd /c in2cm 2> /dev/null | tr -d '\r')
[ "$got" = "$(answer 10)" ] || fail "in2cm from PATH wrote [$got]"
echo "ok: from PATH: $got"
$wine msiexec /x "$msi" /qn > /dev/null 2>&1 || fail "msiexec /x failed"
removed

# Over an older version, built from the same files with the released codes,
# it leaves one in2cm, the newer.  No release has been tagged yet, so the
# older one is today's installer source at version 1.0.0, not a released
# installer's (HACKING's Releasing says what to keep once there is one).
"$cmake" -DVERSION=1.0.0 "-DOUTPUT=$work/older.msi" "$@" -P "$(dirname "$0")/../packaging/build-msi.cmake" ||
	fail "cannot build the older installer"
# The same version with another README is another package.
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
for arg; do
	case $arg in -DREADME=*) { cat "${arg#*=}"; printf 'changed\r\n'; } > "$work/README.md" ;; esac
done
"$cmake" -DVERSION="$version" "-DOUTPUT=$work/other.msi" "$@" "-DREADME=$work/README.md" \
	-P "$(dirname "$0")/../packaging/build-msi.cmake" || fail "cannot build the installer with another README"
[ -n "$(package_code "$msi")" ] && [ "$(package_code "$msi")" != "$(package_code "$work/other.msi")" ] ||
	fail "another README leaves the package code [$(package_code "$msi")]"
echo "ok: another README gives another package code"
$wine msiexec /i "$work/older.msi" /qn > /dev/null 2>&1 || fail "msiexec /i older.msi failed"
installed 1.0.0
$wine msiexec /i "$msi" /qn > /dev/null 2>&1 || fail "msiexec /i $msi over 1.0.0 failed"
installed "$version"
cmp -s "$folder/in2cm.exe" "$program" || fail "the upgrade left another in2cm.exe"
# And the older one, over it, is refused and changes nothing.
$wine msiexec /i "$work/older.msi" /qn > /dev/null 2>&1 && fail "msiexec /i older.msi over $version succeeded"
installed "$version"
$wine msiexec /x "$msi" /qn > /dev/null 2>&1 || fail "msiexec /x after the upgrade failed"
removed

#!/bin/sh
# The README's lines that install the .rpm, as typed in the folder that
# holds it: dnf's and zypper's.  Neither runs on Debian, so what stands in
# for each is what it would be given: the line must be the tool's install
# of a path (./, which both take as a file rather than a package's name),
# whose pattern the shell expands, there, to the one .rpm, which rpm reads
# as the package in2cm.
#   rpm-install-lines.sh PACKAGE < README.md
set -u
package=$1 check="rpm-install-lines"
. "$(dirname "$0")/helpers.sh"
need rpm rpm
readme=$(cat)
n=0
for tool in dnf zypper; do
	line=$(printf '%s\n' "$readme" | grep -o "\`sudo $tool install [^\`]*\`" | tr -d '`')
	[ "$(printf '%s\n' "$line" | grep -c .)" -eq 1 ] || fail "the README has no one line [sudo $tool install ...]: [$line]"
	pattern=${line#"sudo $tool install "}
	case $pattern in
	./*.rpm) ;;
	*) fail "[$line] does not install a path to an .rpm, ./NAME.rpm" ;;
	esac
	found=$(cd "$(dirname "$package")" && for file in $pattern; do [ -f "$file" ] && echo "$file"; done)
	[ "$found" = "./$(basename "$package")" ] || fail "in the folder of $(basename "$package"), [$line] gives [$found]"
	name=$(cd "$(dirname "$package")" && rpm -qp --qf '%{NAME}' "$found" 2> /dev/null)
	[ "$name" = in2cm ] || fail "rpm reads [$found] as the package [$name], not in2cm"
	n=$((n + 1))
done
echo "rpm-install-lines: the README's $n lines, dnf's and zypper's, each name $(basename "$package"), which rpm reads as in2cm"

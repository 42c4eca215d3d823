#!/bin/sh
# The library packages whose code the linker takes into a static program,
# as this system names them, each known to packaging/licences.txt: the
# C++ compiler's libgcc (libgcc-12-dev with GCC 12, say), musl's and
# MinGW-w64's, and the libgcc's with the exception that its copyright
# file grants.
#   licences.sh PYTHON NOTICES_PY CXX
set -u
python=$1 notices=$2 cxx=$3 check=licences
. "$(dirname "$0")/helpers.sh"
need "$python" python3
need dpkg-query dpkg
libgcc=$("$cxx" -print-libgcc-file-name) || fail "$cxx does not name its libgcc"
package=$(dpkg -S "$(readlink -f "$libgcc")" 2> /dev/null | head -n 1 | cut -d : -f 1)
[ -n "$package" ] || skip "no Debian package holds $libgcc, $cxx's libgcc"
entries=$("$python" "$notices" --entry musl-dev "$package" mingw-w64-x86-64-dev gcc-mingw-w64-x86-64-posix) ||
	fail "$entries"
printf '%s\n' "$entries"
# And each expression keeps the exception that the package's copyright
# file grants: GCC's runtime library is GPL-3.0-or-later only WITH the
# GCC Runtime Library Exception, which asks nothing of the program.
# (The compiler's own libgcc alone, which every build here has: the
# others' copyright files are there only where another job installed
# them, and a verdict may not hang on that.)
printf '%s\n' "$entries" | grep "^$package: " | while IFS= read -r line; do
	name=${line%%:*} copyright=/usr/share/doc/${line%%:*}/copyright
	[ -f "$copyright" ] || fail "$name, which holds $libgcc, has no $copyright"
	uses "$copyright"
	if grep -qi 'runtime library exception' "$copyright"; then
		case $line in
		*"WITH GCC-exception-3.1"*) ;;
		*) fail "$name's copyright file grants the GCC Runtime Library Exception, which licences.txt's expression lacks: ${line##*, }" ;;
		esac
	else
		case $line in
		*" WITH "*) fail "licences.txt gives $name an exception that its copyright file does not grant: ${line##*, }" ;;
		esac
	fi
done || exit 1
echo "ok: each expression keeps the exceptions that its copyright file grants"

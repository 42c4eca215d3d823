#!/bin/sh
# The library packages whose code the linker takes into a static program,
# as this system names them, each known to packaging/licences.txt: the
# C++ compiler's libgcc (libgcc-12-dev with GCC 12, say), musl's and
# MinGW-w64's.
#   licences.sh PYTHON NOTICES_PY CXX
set -u
python=$1 notices=$2 cxx=$3 check=licences
. "$(dirname "$0")/helpers.sh"
need "$python" python3
need dpkg-query dpkg
libgcc=$("$cxx" -print-libgcc-file-name) || fail "$cxx does not name its libgcc"
package=$(dpkg -S "$(readlink -f "$libgcc")" 2> /dev/null | head -n 1 | cut -d : -f 1)
[ -n "$package" ] || skip "no Debian package holds $libgcc, $cxx's libgcc"
exec "$python" "$notices" --entry musl-dev "$package" mingw-w64-x86-64-dev gcc-mingw-w64-x86-64-posix

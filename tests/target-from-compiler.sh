#!/bin/sh
# A build for 32-bit x86 where CMake is told nothing of the target, as in
# an i386 chroot on an x86-64 kernel, whose uname says x86_64: the
# compiler's own target must get it SSE2 arithmetic, else the source
# refuses to build.  Then the program must answer 10 as the tests want.
#   target-from-compiler.sh SOURCE WORK_DIR CMAKE CXX
# A program for another system runs under $IN2CM_EMULATOR (qemu, say).
set -u
source=$1 work=$2/target-from-compiler cmake=$3 cxx=$4 check=target
. "$source/tests/helpers.sh"
need ninja ninja-build
rm -rf "$work" && mkdir -p "$work" || exit 1
env -u CXXFLAGS -u LDFLAGS -u CPPFLAGS "$cmake" -S "$source" -B "$work" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
	-DIN2CM_VERIFY=OFF -DBUILD_TESTING=OFF > "$work.log" 2>&1 || { cat "$work.log"; fail "configuring failed"; }
processor=$(sed -n 's/^set(CMAKE_SYSTEM_PROCESSOR "\(.*\)")$/\1/p' "$work"/CMakeFiles/*/CMakeSystem.cmake)
"$cmake" --build "$work" --target in2cm > "$work.log" 2>&1 ||
	{ cat "$work.log"; fail "with CMAKE_SYSTEM_PROCESSOR $processor, the build failed"; }
got=$(echo 10 | ${IN2CM_EMULATOR:-} "$work/in2cm"; echo)
[ "$got" = "$(answer 10)" ] || fail "it wrote [$got], want [$(answer 10)]"
echo "ok: with CMAKE_SYSTEM_PROCESSOR $processor, $cxx builds for 32-bit x86 and the program answers 10"

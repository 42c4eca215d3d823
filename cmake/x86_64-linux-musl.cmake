# Builds the portable program against musl (Debian's musl-dev), whose
# static code is small and under the MIT licence.  musl has no C++
# library, and the program needs none: the gcc driver compiles it as C++
# without libstdc++'s headers and, unlike g++, links it without libstdc++,
# with musl and libgcc only.  The specs file beside this one is that of
# musl-gcc (musl-gcc.specs in musl-dev), which makes dynamic programs only,
# but links a static PIE with musl's rcrt1.o and no dynamic loader.
set(CMAKE_CXX_COMPILER gcc)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -specs=${CMAKE_CURRENT_LIST_DIR}/x86_64-linux-musl.specs")
# Where the specs file finds musl; CMakeLists.txt takes it for a build
# against musl.
set(IN2CM_MUSL_LIBC /usr/lib/x86_64-linux-musl/libc.a)
if(NOT EXISTS "${IN2CM_MUSL_LIBC}")
  message(FATAL_ERROR "in2cm: musl is not installed (Debian package musl-dev)")
endif()

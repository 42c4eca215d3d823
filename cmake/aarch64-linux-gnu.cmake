# Cross-compiles the 64-bit ARM Linux program with Debian's cross compiler
# and runs what it builds under qemu, with the ARM C library that the cross
# compiler's packages install.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

include("${CMAKE_CURRENT_LIST_DIR}/require.cmake")
in2cm_require(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
  IN2CM_QEMU "qemu-aarch64|qemu-aarch64-static" qemu-user)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR "${IN2CM_QEMU};-L;/usr/aarch64-linux-gnu")

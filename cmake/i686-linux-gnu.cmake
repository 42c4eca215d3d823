# Builds the 32-bit x86 Linux program with Debian's cross compiler.  An
# x86-64 kernel runs it natively, given the 32-bit C and C++ run-time
# libraries (libc6-i386, lib32stdc++6, lib32gcc-s1), unless the kernel was
# built or booted without 32-bit support (ia32_emulation=off); then it runs
# under qemu-i386, with the cross compiler's own libraries.  Running the
# 32-bit loader asks the kernel; IN2CM_I386_QEMU=ON uses qemu regardless.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

if(NOT DEFINED IN2CM_I386_QEMU)
  execute_process(COMMAND /lib/ld-linux.so.2 --version
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(IN2CM_I386_QEMU OFF CACHE BOOL "Run the 32-bit programs under qemu-i386")
  else()
    set(IN2CM_I386_QEMU ON CACHE BOOL "Run the 32-bit programs under qemu-i386")
  endif()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/require.cmake")
if(IN2CM_I386_QEMU)
  in2cm_require(CMAKE_CXX_COMPILER i686-linux-gnu-g++ g++-i686-linux-gnu
    IN2CM_QEMU_I386 "qemu-i386|qemu-i386-static" qemu-user)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${IN2CM_QEMU_I386};-L;/usr/i686-linux-gnu")
else()
  in2cm_require(CMAKE_CXX_COMPILER i686-linux-gnu-g++ g++-i686-linux-gnu)
endif()

# Cross-compiles the 64-bit Windows program with MinGW-w64 and runs what it
# builds under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# Every tool of the build, named at once where some are missing: the
# compilers, wine, and what makes the installer.
include("${CMAKE_CURRENT_LIST_DIR}/require.cmake")
in2cm_require(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
  CMAKE_RC_COMPILER x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
  IN2CM_WINE "wine|wine64" wine IN2CM_WIXL wixl wixl IN2CM_MSIBUILD msibuild msitools
  IN2CM_FAKETIME faketime faketime)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# wine's loader sits at a fixed address, 0x7d000000, and the kernel puts
# its heap anywhere in the GiB above it: about one start in 10,000 the heap
# lies on 0x7ffe0000, where Windows programs find their shared user data,
# and wine ends with status 1 and no output before the program runs ("failed
# to map the shared user data", where WINEDEBUG lets it say so).  Debian's
# wine has no preloader to keep that page free; with the layout not made at
# random, the heap follows the loader.  Where that cannot be turned off (a
# container may forbid it), wine runs as it is.
find_program(IN2CM_SETARCH setarch)
if(IN2CM_SETARCH)
  execute_process(COMMAND "${IN2CM_SETARCH}" -R true RESULT_VARIABLE fixed_layout OUTPUT_QUIET ERROR_QUIET)
endif()
if(IN2CM_SETARCH AND fixed_layout EQUAL 0)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${IN2CM_SETARCH};-R;${IN2CM_WINE}")
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${IN2CM_WINE}")
endif()

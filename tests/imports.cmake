# Fails unless every DLL that PROGRAM imports is one that every 64-bit
# Windows has: KERNEL32 and the C runtime (msvcrt or the UCRT's
# api-ms-win-crt-* set), never a DLL of the compiler's own runtime.
#
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=in2cm.exe -P imports.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${status}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all: is it a Windows program?")
endif()
set(bad "")
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" lower)
  message(STATUS "imports ${dll}")
  if(NOT lower MATCHES "^(kernel32|msvcrt|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    list(APPEND bad "${dll}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "${PROGRAM} imports DLLs that a stock Windows lacks: ${bad}")
endif()

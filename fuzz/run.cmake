# Runs the fuzzer and wants it to end well, having run an input longer than
# the program's 64 KiB input buffer, the byte that stops the number after it.
#
#   cmake -DFUZZER=in2cm-fuzz -DARGS=... -P run.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${FUZZER}" ${ARGS} RESULT_VARIABLE status ERROR_VARIABLE err)
message("${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "in2cm-fuzz exited with ${status}")
endif()
if(NOT err MATCHES "in2cm-fuzz: the longest input was ([0-9]+) bytes")
  message(FATAL_ERROR "in2cm-fuzz did not say how long its longest input was")
endif()
if(CMAKE_MATCH_1 LESS_EQUAL 65537)
  message(FATAL_ERROR "the longest input fuzzed was ${CMAKE_MATCH_1} bytes, none past the 64 KiB buffer")
endif()

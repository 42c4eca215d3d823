# Runs the fuzzer and wants it to end well, having run an input longer than
# the program's 64 KiB input buffer, the byte that stops the number after it.
# With -DBROKEN=ON it runs with the known fault that IN2CM_FUZZ_BREAK plants,
# and wants the fuzzer to stop on it, naming the mismatch: a fuzzer that
# cannot fail would pass the other way too.
#
#   cmake -DFUZZER=in2cm-fuzz -DARGS=... [-DBROKEN=ON -DWORDS=tests/words.txt] -P run.cmake
# (WORDS, the program's words, for what the broken program writes.)
cmake_minimum_required(VERSION 3.25)
if(BROKEN)
  set(ENV{IN2CM_FUZZ_BREAK} 1)
endif()
execute_process(COMMAND "${FUZZER}" ${ARGS} RESULT_VARIABLE status ERROR_VARIABLE err)
message("${err}")
if(BROKEN)
  if(status EQUAL 0)
    message(FATAL_ERROR "in2cm-fuzz exited with 0 on a program that lost its prompt's last byte")
  endif()
  # What the program writes for the seed 10, without the prompt's last
  # byte, as the fuzzer quotes it.
  include("${CMAKE_CURRENT_LIST_DIR}/../cmake/words.cmake")
  in2cm_words("${WORDS}" words)
  string(REGEX REPLACE ".$" "" stdout "${words_prompt}")
  string(REPLACE "%d" "10" result "${words_result}")
  string(REPLACE "%.2f" "25.40" result "${result}")
  string(APPEND stdout "${result}")
  set(want "in2cm-fuzz: mismatch on input \"10\\x0a\":\n  stdout \"${stdout}\"")
  string(FIND "${err}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "in2cm-fuzz exited with ${status}, but did not name the mismatch of its first seed, 10: [${want}]"
      " (the words are those of ${WORDS})")
  endif()
  return()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "in2cm-fuzz exited with ${status}")
endif()
if(NOT err MATCHES "in2cm-fuzz: the longest input was ([0-9]+) bytes")
  message(FATAL_ERROR "in2cm-fuzz did not say how long its longest input was")
endif()
if(CMAKE_MATCH_1 LESS_EQUAL 65537)
  message(FATAL_ERROR "the longest input fuzzed was ${CMAKE_MATCH_1} bytes, none past the 64 KiB buffer")
endif()

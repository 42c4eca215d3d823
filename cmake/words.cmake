# The program's words, as tests/words.txt holds them, for CMake and for
# the C++ of the checks.
#   in2cm_words(WORDS_FILE PREFIX): sets PREFIX_NAME to each text, its C
#   escapes (\n, \", \\) undone, and PREFIX_NAME_LINE to its line.
#   in2cm_words_header(WORDS_FILE HEADER): writes HEADER, which holds each
#   text as words::NAME, a constexpr char array.
function(in2cm_words words prefix)
  file(STRINGS "${words}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([a-z_]+) +\"((\\\\.|[^\"\\\\])*)\"$")
      message(FATAL_ERROR "${words}:${number}: not NAME \"TEXT\": [${line}]")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_2}")
    string(REPLACE "\\n" "\n" text "${text}")
    string(REPLACE "\\\"" "\"" text "${text}")
    string(REPLACE "\\\\" "\\" text "${text}")
    set(${prefix}_${name} "${text}" PARENT_SCOPE)
    set(${prefix}_${name}_LINE "${words}:${number}" PARENT_SCOPE)
  endforeach()
endfunction()

function(in2cm_words_header words header)
  file(STRINGS "${words}" lines REGEX "^[a-z_]+ +\"")
  set(body "// Written by CMake from ${words}: edit that file.\n#pragma once\n\nnamespace words {\n\n")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([a-z_]+) +(\".*\")$" "constexpr char \\1[] = \\2;\n" line "${line}")
    string(APPEND body "${line}")
  endforeach()
  string(APPEND body "\n}  // namespace words\n")
  file(CONFIGURE OUTPUT "${header}" CONTENT "${body}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${words}")
endfunction()

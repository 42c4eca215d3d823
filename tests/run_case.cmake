# Runs one case of a case table against the program and compares the result.
#
#   cmake -DPROGRAM=path [-DEMULATOR=cmd] -DTABLE=cases.txt -DCASE=name
#         -DWORDS=words.txt -DWORK_DIR=dir -P run_case.cmake
#
# EMULATOR, when given, is a list that is put before PROGRAM (wine, say).
# CASE may also be a list of names: they run in turn in one cmake, instead
# of one each (whose start costs more than the case), and each that fails
# is named.
# The table's format is described at its top; the prompt, the result
# line's format and the diagnostics are WORDS's.

cmake_minimum_required(VERSION 3.25)

foreach(var PROGRAM TABLE CASE WORDS WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_case.cmake: ${var} is not set")
  endif()
endforeach()
if(CASE STREQUAL "")
  message(FATAL_ERROR "run_case.cmake: CASE names no case")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/words.cmake")
in2cm_words("${WORDS}" words)

# A quoted field at the start of TEXT: its inside goes to OUT_VAR, what
# follows it to REST_VAR.
function(take_quoted text out_var rest_var)
  if(NOT text MATCHES "^\"((\\\\.|[^\"\\\\])*)\" *")
    message(FATAL_ERROR "case '${CASE}': a quoted field was expected at [${text}]")
  endif()
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(LENGTH "${CMAKE_MATCH_0}" len)
  string(SUBSTRING "${text}" ${len} -1 rest)
  set(${rest_var} "${rest}" PARENT_SCOPE)
endfunction()

# Turns the table's escapes into the bytes they stand for.
function(unescape text out_var)
  string(LENGTH "${text}" n)
  set(out "")
  set(last "")
  set(i 0)
  while(i LESS n)
    # The bytes before the next escape go over at once.
    string(SUBSTRING "${text}" ${i} -1 rest)
    string(FIND "${rest}" "\\" plain)
    if(plain EQUAL -1)
      string(LENGTH "${rest}" plain)
    endif()
    if(plain GREATER 0)
      string(SUBSTRING "${rest}" 0 ${plain} chunk)
      string(APPEND out "${chunk}")
      math(EXPR end "${plain} - 1")
      string(SUBSTRING "${chunk}" ${end} 1 last)
      math(EXPR i "${i} + ${plain}")
      continue()
    endif()
    math(EXPR i "${i} + 1")
    string(SUBSTRING "${text}" ${i} 1 ch)
    math(EXPR i "${i} + 1")
    if(ch STREQUAL "n")
      set(last "\n")
    elseif(ch STREQUAL "r")
      set(last "\r")
    elseif(ch STREQUAL "t")
      set(last "\t")
    elseif(ch STREQUAL "v")
      string(ASCII 11 last)
    elseif(ch STREQUAL "f")
      string(ASCII 12 last)
    elseif(ch STREQUAL "x")
      string(SUBSTRING "${text}" ${i} 2 hex)
      math(EXPR i "${i} + 2")
      math(EXPR code "0x${hex}")
      string(ASCII ${code} last)
    elseif(ch STREQUAL "{")
      string(SUBSTRING "${text}" ${i} -1 rest)
      string(FIND "${rest}" "}" len)
      string(SUBSTRING "${rest}" 0 ${len} count)
      math(EXPR i "${i} + ${len} + 1")
      math(EXPR count "${count} - 1")
      string(REPEAT "${last}" ${count} more)
      string(APPEND out "${more}")
      continue()
    else()
      set(last "${ch}")
    endif()
    string(APPEND out "${last}")
  endwhile()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(run_case CASE)
  string(REPLACE "." "\\." case_regex "${CASE}")
  file(STRINGS "${TABLE}" rows REGEX "^${case_regex} ")
  list(LENGTH rows found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "case '${CASE}' stands ${found} times in ${TABLE}")
  endif()
  string(REGEX MATCH "^[^ ]+ +" name_field "${rows}")
  string(LENGTH "${name_field}" len)
  string(SUBSTRING "${rows}" ${len} -1 rest)
  take_quoted("${rest}" stdin_text rest)
  if(NOT rest MATCHES "^(-?[0-9]+) +(-?[0-9]+\\.[0-9]+) +([0-9]+) +(-|[a-z_]+)( +linux-only)? *$")
    message(FATAL_ERROR "case '${CASE}': inches, centimetres, status and diagnostic were expected at [${rest}]")
  endif()
  set(inches "${CMAKE_MATCH_1}")
  set(centimetres "${CMAKE_MATCH_2}")
  set(want_status "${CMAKE_MATCH_3}")
  set(diagnostic "${CMAKE_MATCH_4}")
  if(NOT diagnostic STREQUAL "-" AND NOT DEFINED words_${diagnostic})
    message(FATAL_ERROR "case '${CASE}': ${WORDS} has no line ${diagnostic}")
  endif()

  unescape("${stdin_text}" input)
  in2cm_words_fill("${words_result}" want_result "${inches}" "${centimetres}")
  set(want_stdout "${words_prompt}${want_result}")

  file(MAKE_DIRECTORY "${WORK_DIR}")
  set(input_file "${WORK_DIR}/${CASE}.in")
  file(WRITE "${input_file}" "${input}")

  # Standard error by way of a file, whose bytes say how its line ends:
  # execute_process's variable, and file(READ) but as HEX, drop the CRs.
  execute_process(
    COMMAND ${EMULATOR} "${PROGRAM}"
    INPUT_FILE "${input_file}"
    OUTPUT_VARIABLE got_stdout
    ERROR_FILE "${WORK_DIR}/${CASE}.err"
    RESULT_VARIABLE got_status)
  file(READ "${WORK_DIR}/${CASE}.err" got_stderr)
  file(READ "${WORK_DIR}/${CASE}.err" stderr_hex HEX)
  string(REGEX REPLACE "(..)" "\\1;" stderr_bytes "${stderr_hex}")
  list(FILTER stderr_bytes INCLUDE REGEX "^0[ad]$")

  set(failures "")
  if(NOT got_stdout STREQUAL want_stdout)
    string(APPEND failures "stdout: want [${want_stdout}]\n        got  [${got_stdout}]\n"
      "        (the prompt, as ${words_prompt_LINE} has it, then the result line, as ${words_result_LINE} has it, with the numbers of ${TABLE})\n")
  endif()
  if(NOT got_status STREQUAL want_status)
    string(APPEND failures "status: want ${want_status}, got ${got_status}\n")
  endif()
  if(diagnostic STREQUAL "-")
    if(NOT got_stderr STREQUAL "")
      string(APPEND failures "stderr: want nothing, got [${got_stderr}]\n")
    endif()
  else()
    # One line of a text stream, whose line end is CR LF on Windows: its
    # CRs and LFs, in order, are that end alone.
    if(PROGRAM MATCHES "\\.exe$")
      set(line_end "0d;0a")
    else()
      set(line_end "0a")
    endif()
    string(REPLACE "\r" "" got_line "${got_stderr}")
    if(NOT "${got_line}" STREQUAL "${words_${diagnostic}}" OR NOT stderr_bytes STREQUAL line_end)
      string(APPEND failures "stderr: want [${words_${diagnostic}}] (${words_${diagnostic}_LINE}) ending in ${line_end}, "
        "got [${got_stderr}], whose CRs and LFs are ${stderr_bytes}\n")
    endif()
  endif()

  if(failures)
    set(failed "${failed}case ${CASE} failed:\n${failures}" PARENT_SCOPE)
  else()
    message(STATUS "ok case ${CASE}")
  endif()
endfunction()

set(failed "")
foreach(name IN LISTS CASE)
  run_case("${name}")
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()

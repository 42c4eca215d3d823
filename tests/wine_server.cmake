# Starts or stops the wine server that the tests of a Windows build share.
#
#   cmake -DACTION=start|stop -DWINESERVER=path -DWINE=command -P wine_server.cmake
#
# WINEPREFIX and XDG_RUNTIME_DIR, which wine 10 wants set, come from the
# environment; the runtime folder is made, for its owner alone, as a
# login's is.  The server and the processes that
# wine starts outlive this script, so they get a log file for their output:
# were they to hold CTest's pipe, CTest would wait for them to end.

cmake_minimum_required(VERSION 3.25)

set(prefix "$ENV{WINEPREFIX}")
if(NOT prefix)
  message(FATAL_ERROR "WINEPREFIX is not set")
endif()
set(log "${prefix}.log")

if(ACTION STREQUAL "start")
  set(runtime "$ENV{XDG_RUNTIME_DIR}")
  if(NOT IS_ABSOLUTE "${runtime}")
    message(FATAL_ERROR "XDG_RUNTIME_DIR is not set: wine 10 writes an error into every console without it")
  endif()
  file(MAKE_DIRECTORY "${runtime}")
  file(CHMOD "${runtime}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(MAKE_DIRECTORY "${prefix}")
  file(WRITE "${log}" "")
  # A server that an earlier run left, one stopped before its clean-up say,
  # would make this one fail to start: it is ended first.
  execute_process(COMMAND "${WINESERVER}" -k INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND "${WINESERVER}" -w INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND "${WINESERVER}" -p
    INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
  if(status EQUAL 0)
    # The first start in a new prefix sets the prefix up, which takes a while.
    execute_process(COMMAND ${WINE} wineboot --init
      INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND "${WINESERVER}" -k
    INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
else()
  message(FATAL_ERROR "ACTION is start or stop, not '${ACTION}'")
endif()

if(NOT status EQUAL 0)
  file(READ "${log}" output)
  message(FATAL_ERROR "wine server ${ACTION} failed (${status}):\n${output}")
endif()

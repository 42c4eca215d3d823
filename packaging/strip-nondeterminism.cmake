# Run by cpack after it has made the zip, which records each file's owner,
# that is, whoever built it: strip-nondeterminism gives every entry root's,
# as the other packages have it, and the commit's time.
find_program(strip_nondeterminism strip-nondeterminism)
if(NOT strip_nondeterminism)
  message(FATAL_ERROR "strip-nondeterminism is not installed (Debian package strip-nondeterminism)")
endif()
# For CI's list of each job's packages (see in2cm_uses in CMakeLists.txt).
if(DEFINED ENV{IN2CM_USES_LOG})
  file(APPEND "$ENV{IN2CM_USES_LOG}" "${strip_nondeterminism}\n")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${strip_nondeterminism}" --timestamp "$ENV{SOURCE_DATE_EPOCH}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()

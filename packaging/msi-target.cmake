# The Windows installer, made with wixl from the very files that the tests
# run and the zip holds; see build-msi.cmake.
set(IN2CM_MSI "${CMAKE_BINARY_DIR}/in2cm-${PROJECT_VERSION}-x64.msi")
find_program(IN2CM_WIXL wixl)
find_program(IN2CM_MSIBUILD msibuild)
find_file(IN2CM_LIBFAKETIME libfaketime.so.1
  PATHS /usr/lib/x86_64-linux-gnu/faketime /usr/lib64/faketime /usr/lib/faketime
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT IN2CM_WIXL OR NOT IN2CM_MSIBUILD OR NOT IN2CM_LIBFAKETIME)
  message(STATUS "in2cm: wixl, msibuild or faketime is missing "
    "(Debian packages wixl, msitools and faketime): no installer is made")
  return()
endif()
in2cm_uses("${IN2CM_WIXL}" "${IN2CM_MSIBUILD}" "${IN2CM_LIBFAKETIME}")
set(IN2CM_MSI_ARGS
  "-DEXE=$<TARGET_FILE:in2cm>"
  "-DREADME=${CMAKE_CURRENT_BINARY_DIR}/crlf/README.md"
  "-DLICENSE=${CMAKE_CURRENT_BINARY_DIR}/crlf/LICENSE"
  "-DNOTICES=${IN2CM_NOTICES}"
  "-DEPOCH=${IN2CM_EPOCH}"
  "-DWXS=${PROJECT_SOURCE_DIR}/windows/in2cm.wxs.in"
  "-DDESCRIPTION=${PROJECT_DESCRIPTION}"
  "-DUPGRADE_CODE=3B7E2C1A-5D0F-4C8E-9A61-2F4B8D9E7C05"
  "-DWIXL=${IN2CM_WIXL}" "-DMSIBUILD=${IN2CM_MSIBUILD}" "-DLIBFAKETIME=${IN2CM_LIBFAKETIME}")
# Signed as in2cm.exe is, when there are keys.
set(sign_msi "")
if(IN2CM_SIGN)
  set(sign_msi COMMAND "${CMAKE_COMMAND}" ${IN2CM_SIGN} "-DFILE=${IN2CM_MSI}"
    -P "${CMAKE_CURRENT_LIST_DIR}/sign.cmake")
endif()
add_custom_command(OUTPUT "${IN2CM_MSI}"
  COMMAND "${CMAKE_COMMAND}" "-DVERSION=${PROJECT_VERSION}" "-DOUTPUT=${IN2CM_MSI}" ${IN2CM_MSI_ARGS}
    -P "${CMAKE_CURRENT_LIST_DIR}/build-msi.cmake"
  ${sign_msi}
  DEPENDS in2cm "${CMAKE_CURRENT_LIST_DIR}/build-msi.cmake" "${PROJECT_SOURCE_DIR}/windows/in2cm.wxs.in"
    "${CMAKE_CURRENT_BINARY_DIR}/crlf/README.md" "${CMAKE_CURRENT_BINARY_DIR}/crlf/LICENSE" "${IN2CM_NOTICES}"
  VERBATIM)
add_custom_target(in2cm_msi ALL DEPENDS "${IN2CM_MSI}")

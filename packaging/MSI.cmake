# The Windows installer, in2cm-VERSION-x64.msi, made with wixl from the very
# files that the tests run and the zip holds; see msi.cmake.
find_program(IN2CM_WIXL wixl)
find_program(IN2CM_MSIBUILD msibuild)
find_program(IN2CM_FAKETIME faketime)
if(NOT IN2CM_WIXL OR NOT IN2CM_MSIBUILD OR NOT IN2CM_FAKETIME)
  message(STATUS "in2cm: wixl, msibuild or faketime is missing "
    "(Debian packages wixl, msitools and faketime): no installer is made")
  return()
endif()
set(IN2CM_MSI "${CMAKE_BINARY_DIR}/in2cm-${PROJECT_VERSION}-x64.msi")
set(IN2CM_MSI_ARGS
  "-DEXE=$<TARGET_FILE:in2cm>"
  "-DREADME=${CMAKE_CURRENT_BINARY_DIR}/crlf/README.md"
  "-DLICENSE=${CMAKE_CURRENT_BINARY_DIR}/crlf/LICENSE"
  "-DEPOCH=${IN2CM_EPOCH}"
  "-DWXS=${PROJECT_SOURCE_DIR}/windows/in2cm.wxs.in"
  "-DWIXL=${IN2CM_WIXL}" "-DMSIBUILD=${IN2CM_MSIBUILD}" "-DFAKETIME=${IN2CM_FAKETIME}")
add_custom_command(OUTPUT "${IN2CM_MSI}"
  COMMAND "${CMAKE_COMMAND}" "-DVERSION=${PROJECT_VERSION}" "-DOUTPUT=${IN2CM_MSI}" ${IN2CM_MSI_ARGS}
    -P "${CMAKE_CURRENT_LIST_DIR}/msi.cmake"
  DEPENDS in2cm "${CMAKE_CURRENT_LIST_DIR}/msi.cmake" "${PROJECT_SOURCE_DIR}/windows/in2cm.wxs.in"
    "${CMAKE_CURRENT_BINARY_DIR}/crlf/README.md" "${CMAKE_CURRENT_BINARY_DIR}/crlf/LICENSE"
  VERBATIM)
add_custom_target(in2cm_msi ALL DEPENDS "${IN2CM_MSI}")

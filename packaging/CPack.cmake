# The Windows .zip, made by cpack from the installed files: the files that
# the tests ran, with the same bytes from every build of one commit.
set(CPACK_PACKAGE_NAME in2cm)
set(CPACK_PACKAGE_VENDOR "in2cm maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The program was stripped as it was linked: packaging copies the file that
# the tests ran, unchanged.
set(CPACK_STRIP_FILES OFF)
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
# cpack reads this file as it starts: the archive's time stamps are then
# those of the commit, and a zip's, which are local time, are UTC's.
file(WRITE "${CMAKE_BINARY_DIR}/CPackEpoch.cmake"
  "set(ENV{SOURCE_DATE_EPOCH} \"${IN2CM_EPOCH}\")\nset(ENV{TZ} UTC)\n")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackEpoch.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/staging.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/strip-nondeterminism.cmake")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
include(CPack)

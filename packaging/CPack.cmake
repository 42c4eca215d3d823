# What cpack makes of the installed files: a .zip for Windows, a .tar.gz
# for the portable build, else a .deb and an .rpm.  Each holds the files
# that the tests ran, with the same bytes from every build of one commit.
set(CPACK_PACKAGE_NAME in2cm)
set(CPACK_PACKAGE_VENDOR "in2cm maintainers")
set(CPACK_PACKAGE_CONTACT "in2cm maintainers <maintainers@users.noreply.c-seed-3d73901c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description, as debian/control has it for the .deb that Debian's
# tools build.
file(READ "${PROJECT_SOURCE_DIR}/debian/control" control)
string(REGEX MATCH "\nDescription: [^\n]*\n(( [^\n]*\n)+)" description "${control}")
string(REGEX REPLACE "(^|\n) " "\\1" description "${CMAKE_MATCH_1}")
string(STRIP "${description}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The program was stripped as it was linked: packaging copies the file that
# the tests ran, unchanged.
set(CPACK_STRIP_FILES OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
elseif(IN2CM_PORTABLE)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME "in2cm-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
else()
  set(CPACK_GENERATOR DEB RPM)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_RPM_PACKAGE_AUTOREQ ON)
  set(CPACK_RPM_CHANGELOG_FILE "${CMAKE_CURRENT_LIST_DIR}/rpm-changelog")
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
  # The same bytes from every build of one commit (rpm-defines).
  file(READ "${CMAKE_CURRENT_LIST_DIR}/rpm-defines" rpm_defines)
  set(CPACK_RPM_SPEC_MORE_DEFINE "
%define packager ${CPACK_PACKAGE_CONTACT}
${rpm_defines}")
endif()
# cpack reads this file as it starts: the archives' time stamps are then
# those of the commit, and a zip's, which are local time, are UTC's.
file(WRITE "${CMAKE_BINARY_DIR}/CPackEpoch.cmake"
  "set(ENV{SOURCE_DATE_EPOCH} \"${IN2CM_EPOCH}\")\nset(ENV{TZ} UTC)\n")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackEpoch.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/staging.cmake")
set(CPACK_IN2CM_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/packages.cmake")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
include(CPack)

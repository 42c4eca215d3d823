# Run by cpack after it has installed the files to package and before it
# packs them: each kind of package holds what its own system expects.
# Debian keeps the licence in usr/share/doc/in2cm/copyright, and lintian
# flags a second copy; the copyright file and changelog.gz are Debian's own.
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/in2cm")
if(CPACK_GENERATOR STREQUAL "DEB")
  file(REMOVE "${doc}/LICENSE")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  file(REMOVE "${doc}/copyright" "${doc}/changelog.gz")
endif()

# Every file and folder gets the commit's time, so that archives that keep
# time stamps (the .tar.gz and the .zip among them) come out the same from
# every build of one commit.
find_program(touch touch)
if(touch AND DEFINED ENV{SOURCE_DATE_EPOCH})
  file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  execute_process(COMMAND "${touch}" -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged}
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
endif()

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

# Every file and folder gets a fixed mode, whatever the builder's umask, and
# the commit's time, so that the packages (the .tar.gz and the .zip keep
# time stamps) come out the same from every build of one commit: 0755 for
# folders and the program, 0644 for the rest.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  if(IS_DIRECTORY "${path}" OR path MATCHES "/in2cm(\\.exe)?$")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
find_program(touch touch)
if(touch AND DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND "${touch}" -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged}
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
endif()

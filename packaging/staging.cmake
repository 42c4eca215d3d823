# Run by cpack after it has installed the files to package and before it
# packs them: each kind of package adds what its own system expects beside
# what cmake --install gives.  A .deb and an .rpm hold the README and the
# manual page compressed with gzip -9n, whose bytes do not depend on the
# time of the build.  Debian keeps the licence in a DEP-5 copyright file,
# and lintian flags a second copy, with Debian's changelog; an .rpm holds
# LICENSE.
if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  find_program(gzip gzip REQUIRED)
  set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/in2cm")
  set(man "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/man/man1/in2cm.1")
  set(source "${CPACK_IN2CM_SOURCE_DIR}")
  file(MAKE_DIRECTORY "${doc}")
  execute_process(COMMAND "${gzip}" -9n "${man}" COMMAND_ERROR_IS_FATAL ANY)
  file(COPY_FILE "${source}/README.md" "${doc}/README.md")
  if(CPACK_GENERATOR STREQUAL "DEB")
    file(COPY_FILE "${source}/debian/copyright" "${doc}/copyright")
    execute_process(COMMAND "${gzip}" -9n -c "${source}/debian/changelog"
      OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(COPY_FILE "${source}/LICENSE" "${doc}/LICENSE")
  endif()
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

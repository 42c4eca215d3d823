# Run by cpack after it has installed the files to package and before it
# packs them.  Every file and folder gets a fixed mode, whatever the
# builder's umask, and the commit's time, so that the zip, which keeps
# both, comes out the same from every build of one commit: 0755 for folders
# and the program, 0644 for the rest.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  if(IS_DIRECTORY "${path}" OR path MATCHES "/in2cm\\.exe$")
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

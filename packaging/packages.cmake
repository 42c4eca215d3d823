# Run by cpack after it has made the packages.
#
# rpmbuild goes on after a warning, a bogus date in the changelog say, and
# the package then says something other than what was meant: any warning
# fails the build.
file(GLOB rpmbuild_logs "${CPACK_TOPLEVEL_DIRECTORY}/rpmbuild*.err" "${CPACK_TOPLEVEL_DIRECTORY}/rpmbuild*.out")
foreach(log IN LISTS rpmbuild_logs)
  file(STRINGS "${log}" warnings REGEX "^(warning: |RPM build warnings)")
  if(warnings)
    list(JOIN warnings "\n  " warnings)
    message(FATAL_ERROR "rpmbuild warned (${log}):\n  ${warnings}")
  endif()
endforeach()

# A .deb is an ar archive, and CPack gives each member the mode that the
# builder's umask gave the file it wrote: 0600 under umask 077.  Each
# becomes 0644, as dpkg-deb writes them.  This is done by hand, as
# strip-nondeterminism has no normalizer for ar archives, and dpkg-deb could
# only build the package anew.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(mode "${CPACK_TEMPORARY_DIRECTORY}/ar-mode")
  file(WRITE "${mode}" "100644  ")
  file(SIZE "${package}" size)
  # After the 8-byte magic, each member is a 60-byte header, whose mode
  # field is the 8 bytes from 40 and whose size field the 10 from 48, then
  # its data, padded to an even length.
  set(at 8)
  while(at LESS size)
    file(READ "${package}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
      INPUT_FILE "${mode}" COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${length} + ${length} % 2")
  endwhile()
  file(REMOVE "${mode}")
endforeach()

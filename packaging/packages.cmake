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

# The .deb's Installed-Size, which CPack counts with the size that the file
# system gives each directory, as dpkg-gencontrol counts it.
find_program(python3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# What CPack ran to make the packages, for CI's list of each job's
# packages (see in2cm_uses in CMakeLists.txt).
if(DEFINED ENV{IN2CM_NEEDS})
  foreach(pair "rpm:rpmbuild" "deb:dpkg-shlibdeps")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 kind)
    list(GET pair 1 tool)
    find_program(uses_${tool} ${tool})
    if(uses_${tool} AND CPACK_PACKAGE_FILES MATCHES "\\.${kind}(;|$)")
      file(APPEND "$ENV{IN2CM_NEEDS}" "${uses_${tool}}\n")
    endif()
  endforeach()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND "${python3}" "${CMAKE_CURRENT_LIST_DIR}/installed_size.py" "${package}"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# A .deb is an ar archive, and CPack gives each member the mode that the
# builder's umask gave the file it wrote: 0600 under umask 077.  Each
# becomes 0644, as dpkg-deb writes them ("100644").  This is done by hand:
# strip-nondeterminism's normalizer for ar archives (off by default,
# -t ar --normalizers=+ar) writes "644", which dpkg-deb never does, and
# dpkg-deb could only build the package anew.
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

# A .zip and a .tar.gz record each file's owner, that is, whoever built
# them: both get root's, as the .deb and the .rpm have it.
# strip-nondeterminism does so for the zip.  The tarball, which it does not
# read, GNU tar packs again from the same files, as reproducible-builds.org
# shows it, with the modes that staging.cmake gave them, and its folder,
# which CPack left out, 0755 too.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    find_program(strip_nondeterminism strip-nondeterminism)
    if(NOT strip_nondeterminism)
      message(FATAL_ERROR "strip-nondeterminism is not installed (Debian package strip-nondeterminism)")
    endif()
    if(DEFINED ENV{IN2CM_NEEDS})
      file(APPEND "$ENV{IN2CM_NEEDS}" "${strip_nondeterminism}\n")
    endif()
    execute_process(COMMAND "${strip_nondeterminism}" --timestamp "$ENV{SOURCE_DATE_EPOCH}" "${package}"
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.tar\\.gz$")
    set(unpacked "${CPACK_TEMPORARY_DIRECTORY}/repacked")
    file(REMOVE_RECURSE "${unpacked}")
    file(MAKE_DIRECTORY "${unpacked}")
    execute_process(COMMAND tar -xpzf "${package}" -C "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB top RELATIVE "${unpacked}" "${unpacked}/*")
    execute_process(COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
        --mode=u=rwX,go=rX "--mtime=@$ENV{SOURCE_DATE_EPOCH}" -cf - ${top}
      COMMAND gzip -9n
      WORKING_DIRECTORY "${unpacked}" OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${unpacked}")
  endif()
endforeach()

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

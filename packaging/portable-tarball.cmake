# The portable program's .tar.gz: what cmake --install puts into one
# folder, packed by GNU tar as reproducible-builds.org has it (names in
# order, root's, modes without the builder's umask, the commit's time) and
# compressed by gzip without a name or time of its own.
#   cmake -DBUILD_DIR=DIR -DTARBALL=FILE -DEPOCH=SECONDS -P portable-tarball.cmake
get_filename_component(name "${TARBALL}" NAME)
string(REGEX REPLACE "\\.tar\\.gz$" "" folder "${name}")
set(stage "${BUILD_DIR}/portable-tarball")
file(REMOVE_RECURSE "${stage}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${stage}/${folder}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
    --mode=u=rwX,go=rX "--mtime=@${EPOCH}" -cf - "${folder}"
  COMMAND gzip -9n
  WORKING_DIRECTORY "${stage}" OUTPUT_FILE "${TARBALL}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "Wrote ${TARBALL}")

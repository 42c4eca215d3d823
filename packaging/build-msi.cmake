# Makes the Windows installer:
#   cmake -DVERSION=1.2.0 -DDESCRIPTION=TEXT -DEXE=in2cm.exe -DREADME=README.md -DLICENSE=LICENSE
#         -DNOTICES=THIRD-PARTY-NOTICES.txt
#         -DEPOCH=SECONDS -DOUTPUT=in2cm.msi -DWXS=in2cm.wxs.in -DUPGRADE_CODE=UUID
#         -DWIXL=wixl -DMSIBUILD=msibuild -DLIBFAKETIME=libfaketime.so.1 -P build-msi.cmake
#
# wixl writes a random package code and the time of the build; the same
# version from the same files must give the same bytes.  So the product
# code is derived from the version, the package code from the version and
# the files, and wixl and msibuild
# run with the clock stopped at EPOCH by libfaketime.  That is preloaded
# here, not through faketime(1), which turns a date into an offset from
# what it takes for now: under another faketime, as reprotest runs the
# build, that would move the date.  The upgrade code never changes: it is
# what makes installing one version over another a major upgrade, and
# msi-target.cmake holds it.
cmake_minimum_required(VERSION 3.25)
foreach(var VERSION DESCRIPTION EXE README LICENSE NOTICES EPOCH OUTPUT WXS UPGRADE_CODE WIXL MSIBUILD LIBFAKETIME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build-msi.cmake: ${var} is not set")
  endif()
endforeach()

set(upgrade_code "${UPGRADE_CODE}")
string(UUID product_code NAMESPACE "${upgrade_code}" NAME "in2cm ${VERSION} product" TYPE SHA1 UPPER)
# The package code names these very bytes: Windows Installer takes two
# packages with one code for the same, so it comes from the files too.
set(contents "")
foreach(file EXE README LICENSE NOTICES)
  file(SHA256 "${${file}}" sum)
  string(APPEND contents " ${sum}")
endforeach()
string(UUID package_code NAMESPACE "${upgrade_code}" NAME "in2cm ${VERSION} package${contents}" TYPE SHA1 UPPER)
# The component keeps one code across versions: the same files, in the same
# folder.
string(UUID component_code NAMESPACE "${upgrade_code}" NAME "in2cm component" TYPE SHA1 UPPER)

# wixl takes the files by names relative to where it runs.
set(work "${OUTPUT}.files")
file(REMOVE_RECURSE "${work}")
file(COPY "${EXE}" "${README}" "${LICENSE}" "${NOTICES}" DESTINATION "${work}")
# The cabinet inside keeps each file's time.
execute_process(COMMAND touch -d "@${EPOCH}" "${work}/in2cm.exe" "${work}/README.md" "${work}/LICENSE"
    "${work}/THIRD-PARTY-NOTICES.txt"
  COMMAND_ERROR_IS_FATAL ANY)
set(wxs "${work}/in2cm.wxs")
configure_file("${WXS}" "${wxs}" @ONLY)

# The PATH entry: "=" sets it on install, "-" takes it away on uninstall,
# "*" makes it the system's, and "[~];" appends to what is there.
set(environment "${work}/Environment.idt")
file(WRITE "${environment}" "Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\n"
  "Environment\tEnvironment\nPATH\t=-*PATH\t[~];[INSTALLDIR]\tProgram\n")

execute_process(COMMAND date -u -d "@${EPOCH}" "+%Y-%m-%d %H:%M:%S"
  OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ENV{TZ} UTC)
set(ENV{LD_PRELOAD} "${LIBFAKETIME}")
set(ENV{FAKETIME} "${when}")
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${WIXL}" -a x64 -o "${OUTPUT}" "${wxs}"
  WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${MSIBUILD}" "${OUTPUT}"
    -i "${environment}"
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)"
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)"
    -s "in2cm ${VERSION}" "The in2cm authors" "x64;1033" "{${package_code}}"
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${work}")

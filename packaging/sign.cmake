# Signs a Windows program or installer in place with osslsigncode:
#   cmake -DOSSLSIGNCODE=osslsigncode -DCERT=cert.pem -DKEY=key.pem
#         -DEPOCH=SECONDS -DFILE=in2cm.exe -P sign.cmake
# The signing time is EPOCH, so that the same key signs to the same bytes.
cmake_minimum_required(VERSION 3.25)
foreach(var OSSLSIGNCODE CERT KEY EPOCH FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "sign.cmake: ${var} is not set")
  endif()
endforeach()
file(REMOVE "${FILE}.signed")
execute_process(COMMAND "${OSSLSIGNCODE}" sign -certs "${CERT}" -key "${KEY}" -h sha256
    -n in2cm -time "${EPOCH}" -in "${FILE}" -out "${FILE}.signed"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${FILE}.signed" "${FILE}")

# Signs a Windows program or installer in place with osslsigncode:
#   cmake -DOSSLSIGNCODE=osslsigncode -DCERT=cert.pem -DKEY=key.pem
#         -DEPOCH=SECONDS -DFILE=in2cm.exe -P sign.cmake
# The signing time is EPOCH, so that the same key signs to the same bytes.
# Or attaches a signature taken from a signed file of the same bytes
# (osslsigncode extract-signature, DER), which rebuilds a signed release
# without its key:
#   cmake -DOSSLSIGNCODE=osslsigncode -DOPENSSL=openssl -DSIGNATURE=in2cm.exe.sig
#         -DFILE=in2cm.exe -P sign.cmake
# osslsigncode checks the signature's certificates as it attaches it; that
# is a question of trust, not of bytes, so they are taken as their own
# authority.
cmake_minimum_required(VERSION 3.25)
if(DEFINED SIGNATURE)
  set(needed OSSLSIGNCODE OPENSSL SIGNATURE FILE)
else()
  set(needed OSSLSIGNCODE CERT KEY EPOCH FILE)
endif()
foreach(var IN LISTS needed)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "sign.cmake: ${var} is not set")
  endif()
endforeach()
if(DEFINED SIGNATURE)
  # osslsigncode 2.5 extracts a program's signature with the
  # 8 bytes of its WIN_CERTIFICATE header first (a length, revision 2.0,
  # the PKCS#7 type), and attaches it only so; later versions write and
  # take the DER alone.  openssl reads the DER.
  file(READ "${SIGNATURE}" head LIMIT 9 HEX)
  set(der "${SIGNATURE}")
  if(head MATCHES "^........0002020030$")
    set(der "${FILE}.der")
    execute_process(COMMAND tail -c +9 "${SIGNATURE}" OUTPUT_FILE "${der}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND "${OPENSSL}" pkcs7 -inform DER -in "${der}" -print_certs -out "${FILE}.certs"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${FILE}.der")
  set(command attach-signature -sigin "${SIGNATURE}" -CAfile "${FILE}.certs")
else()
  set(command sign -certs "${CERT}" -key "${KEY}" -h sha256 -n in2cm -time "${EPOCH}")
endif()
file(REMOVE "${FILE}.signed")
execute_process(COMMAND "${OSSLSIGNCODE}" ${command} -in "${FILE}" -out "${FILE}.signed"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${FILE}.signed" "${FILE}")
file(REMOVE "${FILE}.certs")

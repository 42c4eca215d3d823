# in2cm_require(VAR NAMES PACKAGE [VAR NAMES PACKAGE]...): finds each
# program, NAMES being its names separated by "|", into VAR; fails once,
# naming every one missing with the Debian package that brings it, so
# that one install makes the build go.
function(in2cm_require)
  set(missing "")
  while(ARGN)
    list(POP_FRONT ARGN var names package)
    string(REPLACE "|" ";" names "${names}")
    find_program(${var} NAMES ${names})
    if(NOT ${var})
      list(GET names 0 name)
      list(APPEND missing "${name} (Debian package ${package})")
    endif()
  endwhile()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "in2cm: not installed: ${missing}")
  endif()
endfunction()

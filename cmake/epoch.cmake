# The time that every time stamp of a build takes, into IN2CM_EPOCH: the
# last commit's (its committer's, which a rebase or a cherry-pick moves,
# not its author's), unless SOURCE_DATE_EPOCH says otherwise.  Outside
# git, in the tree of a source tarball, packaging/commit-time holds the commit's
# time, which git archive wrote there.  A tree with neither (one copied
# without its .git) takes the day of the newest entry of
# packaging/in2cm.spec's changelog, at midnight UTC, and says so: the same
# tree gives the same bytes.  A checkout that git refuses to read (one
# owned by another user, say) stops the build, saying why, rather than
# stamp its packages with another time than its commit's.
# CMakeLists.txt includes it; run as a script,
#   cmake -DIN2CM_SOURCE=DIR -P cmake/epoch.cmake
# it prints the time for the tree DIR.
if(NOT DEFINED IN2CM_SOURCE)
  set(IN2CM_SOURCE "${PROJECT_SOURCE_DIR}")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(IN2CM_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT IN2CM_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "in2cm: SOURCE_DATE_EPOCH is not a number of seconds: ${IN2CM_EPOCH}")
  endif()
else()
  file(STRINGS "${IN2CM_SOURCE}/packaging/commit-time" IN2CM_EPOCH LIMIT_COUNT 1)
  if(NOT IN2CM_EPOCH MATCHES "^[0-9]+$")
    # (git's words in its own language, which are read below.)
    set(lc_all "$ENV{LC_ALL}")
    set(ENV{LC_ALL} C)
    execute_process(COMMAND git log -1 --format=%ct
      WORKING_DIRECTORY "${IN2CM_SOURCE}" OUTPUT_VARIABLE IN2CM_EPOCH ERROR_VARIABLE git_error
      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status)
    set(ENV{LC_ALL} "${lc_all}")
    if(NOT git_status EQUAL 0 AND (git_error MATCHES "not a git repository" OR git_status MATCHES "[^0-9]"))
      # No git, or no repository: the changelog's newest day, as days since
      # 1970 by the proleptic Gregorian calendar.
      file(STRINGS "${IN2CM_SOURCE}/packaging/in2cm.spec" entry REGEX "^\\* [A-Z][a-z][a-z] " LIMIT_COUNT 1)
      if(NOT entry MATCHES "^\\* [A-Z][a-z][a-z] ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9][0-9][0-9]) ")
        message(FATAL_ERROR "in2cm: outside git and without SOURCE_DATE_EPOCH, the time stamps take the day of "
          "packaging/in2cm.spec's newest changelog entry, and it has none: [${entry}]")
      endif()
      set(y ${CMAKE_MATCH_3})
      set(d ${CMAKE_MATCH_2})
      set(months_of_year Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
      list(FIND months_of_year "${CMAKE_MATCH_1}" m)
      math(EXPR m "${m} + 1")
      if(m LESS_EQUAL 2)
        math(EXPR y "${y} - 1")
        math(EXPR m "${m} + 9")
      else()
        math(EXPR m "${m} - 3")
      endif()
      math(EXPR IN2CM_EPOCH "(${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400 + (153 * ${m} + 2) / 5 + ${d} - 1 - 719468) * 86400")
      message(NOTICE "in2cm: outside git and without SOURCE_DATE_EPOCH: the time stamps take "
        "packaging/in2cm.spec's newest changelog day, ${CMAKE_MATCH_3}-${CMAKE_MATCH_1}-${CMAKE_MATCH_2}, ${IN2CM_EPOCH}")
      set(git_status 0)
    endif()
    if(NOT git_status EQUAL 0 OR NOT IN2CM_EPOCH MATCHES "^[0-9]+$")
      string(STRIP "${git_error}" git_error)
      message(FATAL_ERROR "in2cm: the time of the last commit, which every time stamp of the build "
        "takes, cannot be known: git log says:\n${git_error}\nBuild from a checkout that git reads, "
        "from a tarball that git archive made, or with SOURCE_DATE_EPOCH set.")
    endif()
  endif()
endif()
if(CMAKE_SCRIPT_MODE_FILE)
  message("${IN2CM_EPOCH}")
endif()

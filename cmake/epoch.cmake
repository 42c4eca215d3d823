# The time that every time stamp of a build takes, into IN2CM_EPOCH: the
# last commit's (its committer's, which a rebase or a cherry-pick moves,
# not its author's), unless SOURCE_DATE_EPOCH says otherwise.  Outside
# git, in the tree of a source tarball, packaging/epoch holds the commit's
# time, which git archive wrote there.  A checkout that git refuses to read
# (one owned by another user, say) or a tree with neither has no time to
# take: the build stops and says why, rather than stamp the packages with
# some other time.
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
  file(STRINGS "${IN2CM_SOURCE}/packaging/epoch" IN2CM_EPOCH LIMIT_COUNT 1)
  if(NOT IN2CM_EPOCH MATCHES "^[0-9]+$")
    execute_process(COMMAND git log -1 --format=%ct
      WORKING_DIRECTORY "${IN2CM_SOURCE}" OUTPUT_VARIABLE IN2CM_EPOCH ERROR_VARIABLE git_error
      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status)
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

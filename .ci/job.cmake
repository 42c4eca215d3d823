# ci_job, which makes a job of CI a CTest test: .ci/CMakeLists.txt's jobs,
# and those of .ci/self-test.sh's project.  The caller sets top, the top
# of the tree.
# ci_job(NAME STAGE N [AFTER JOB...] [LOCK RESOURCE...] COST C COMMAND...):
# a job whose packages, its line of .ci/packages, are in at install stage
# N, and that starts once the jobs AFTER have passed, and not while
# another job holds one of its RESOURCEs.  Of the jobs ready, CTest starts
# first those that others wait for, then those of the highest COST, so
# that the longest start first: COST is the seconds that the job took in
# .ci/run held to 2 cores (taskset -c 0,1, every package installed) at
# ba8366a.
function(ci_job name)
  cmake_parse_arguments(PARSE_ARGV 1 job "" "STAGE;COST" "AFTER;LOCK;COMMAND")
  add_test(NAME ${name} COMMAND bash .ci/job.sh ${name} ${job_COMMAND} WORKING_DIRECTORY "${top}")
  set(fixtures "")
  if(job_STAGE GREATER 0)
    list(APPEND fixtures installed.${job_STAGE})
  endif()
  foreach(after IN LISTS job_AFTER)
    list(APPEND fixtures job.${after})
  endforeach()
  # job.sh says a failure as well as returning it, so that a job fails
  # whatever the script does after it.
  set_tests_properties(${name} PROPERTIES FIXTURES_SETUP job.${name}
    FIXTURES_REQUIRED "${fixtures}" COST "${job_COST}" TIMEOUT 3600
    FAIL_REGULAR_EXPRESSION "ci: ${name} failed, with status ")
  if(job_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${job_LOCK}")
  endif()
  set_property(GLOBAL PROPERTY job_command_${name} "${job_COMMAND}")
  set(jobs ${jobs} ${name} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY stage_${job_STAGE} ${name})
endfunction()

# The registration of a test binary's tests with ctest: its cases are listed when ctest runs
# (the binary is asked, as gtest's own discovery does before a test), grouped into one ctest
# test per gtest suite and given their time-outs by testlist.cmake.
#
#   meet_register_tests(<target>
#     CASE_TIMEOUT <seconds>          the limit of each case's own work
#     [LONGER <regex> <seconds> ...]  longer limits of the cases ("Suite.Case") that match
#     [ALONE <regex> ...]             cases that run one per process
#     [ALL_ALONE]                     every case one per process
#     [SHARED_OFFICE]                 the binary renders through its shared office program
#                                     (support/sharedoffice.h): its tests may wait on that
#                                     program, and a last test ends it
#   )
#
# MEET_TEST_TIMEOUT_SCALE multiplies every time-out, for builds whose code runs slower
# (scripts/sanitize).
set(MEET_TEST_TIMEOUT_SCALE 1 CACHE STRING "A factor on every test's time-out")

# The start of the shared office program on a busy machine of two cores, and a few of its
# documents waited for behind other processes' ones.
set(MEET_OFFICE_ALLOWANCE 900)

function(meet_register_tests target)
  cmake_parse_arguments(arg "ALL_ALONE;SHARED_OFFICE" "CASE_TIMEOUT" "LONGER;ALONE" ${ARGN})
  set(include_file "${CMAKE_BINARY_DIR}/${target}_tests_include.cmake")
  set(list_file "${CMAKE_BINARY_DIR}/${target}_tests.cmake")
  set(lister "${CMAKE_SOURCE_DIR}/cmake/testlist.cmake")
  set(options "")
  if(arg_ALL_ALONE)
    set(options ALL_ALONE)
  endif()
  set(allowance 0)
  set(fixture "")
  if(arg_SHARED_OFFICE)
    set(allowance ${MEET_OFFICE_ALLOWANCE})
    set(fixture "office_${target}")
  endif()
  set(longer "")
  foreach(item IN LISTS arg_LONGER)
    string(APPEND longer " [==[${item}]==]")
  endforeach()
  set(alone "")
  foreach(item IN LISTS arg_ALONE)
    string(APPEND alone " [==[${item}]==]")
  endforeach()
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(executable [==[$<TARGET_FILE:${target}>]==])
set(list_file [==[${list_file}]==])
if(EXISTS \"\${executable}\")
  if(NOT EXISTS \"\${list_file}\" OR NOT \"\${list_file}\" IS_NEWER_THAN \"\${executable}\"
     OR NOT \"\${list_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"
     OR NOT \"\${list_file}\" IS_NEWER_THAN [==[${lister}]==])
    include([==[${lister}]==])
    meet_write_test_list(EXECUTABLE \"\${executable}\" OUTPUT \"\${list_file}\"
      WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}]==] TARGET [==[${target}]==] ${options}
      CASE_TIMEOUT ${arg_CASE_TIMEOUT} SCALE ${MEET_TEST_TIMEOUT_SCALE} OFFICE_ALLOWANCE ${allowance}
      OFFICE_FIXTURE [==[${fixture}]==] LONGER${longer} ALONE${alone})
  endif()
  include(\"\${list_file}\")
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

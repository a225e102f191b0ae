# Writes the ctest tests of one test binary (run by ctest before its tests, whenever the binary
# is newer than the list; meet_register_tests in testregistration.cmake sets it up).
#
# The cases of a gtest suite run as one ctest test, in one process of the binary: a process
# start costs a test binary more than most of its cases do (the libraries' loading, the
# application object), and a suite's cases share their fixtures' kind of work. Such a test is
# named after its suite ("RankingTest.*"); a suite of one case keeps the case's name. Its output
# names every case, and a case that fails or runs past its time-out is named there. The cases
# of a suite that must be alone in their process (one that starts the web engine, which reads
# its switches once a process; one long case that should run beside the others) run one per
# test as before.
#
# Time-outs: each case's own work is held to its limit by the binary itself
# (support/casedeadline.h); the ctest test to the sum of its cases' limits, and where the binary
# renders through the shared office program, to that program's start and waits besides.

cmake_minimum_required(VERSION 3.25)

# Arguments: EXECUTABLE, OUTPUT, WORKING_DIRECTORY, TARGET; CASE_TIMEOUT (seconds, every case),
# LONGER (pairs of a regular expression over "Suite.Case" and its limit), ALONE (regular
# expressions over "Suite.Case" of cases that run one per process), ALL_ALONE (every case one
# per process), OFFICE_ALLOWANCE (seconds a ctest test may wait on the shared office program;
# 0: the binary has none), SCALE (a factor on every time-out, for slower builds),
# OFFICE_FIXTURE (the fixture whose cleanup ends the shared office program).
function(meet_write_test_list)
  cmake_parse_arguments(arg "ALL_ALONE" "EXECUTABLE;OUTPUT;WORKING_DIRECTORY;TARGET;CASE_TIMEOUT;OFFICE_ALLOWANCE;SCALE;OFFICE_FIXTURE"
    "LONGER;ALONE" ${ARGN})
  execute_process(
    COMMAND "${arg_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${arg_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${listing_errors}")
  endif()

  # Brackets in a parameter's value would end CMake's bracket arguments below.
  string(REPLACE "[" "<" listing "${listing}")
  string(REPLACE "]" ">" listing "${listing}")
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  # suites: the suites in order; <suite>_cases: its cases; <suite>_pretty: their display names.
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "gtest_main\\.cc")
      continue()
    elseif(NOT line MATCHES "^  ")
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      list(APPEND suites "${suite}")
      set("cases_${suite}" "")
      set("pretty_${suite}" "")
    else()
      string(STRIP "${line}" entry)
      string(REGEX REPLACE " +#.*" "" case "${entry}")
      # A value-parameterised case shows its value in place of its index, as gtest's own
      # discovery names it.
      if(entry MATCHES "#")
        string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" pretty "${entry}")
      else()
        set(pretty "${case}")
      endif()
      list(APPEND "cases_${suite}" "${case}")
      list(APPEND "pretty_${suite}" "${pretty}")
    endif()
  endforeach()

  set(script "")
  set(scale ${arg_SCALE})
  foreach(suite IN LISTS suites)
    set(cases ${cases_${suite}})
    set(pretties ${pretty_${suite}})
    list(LENGTH cases count)
    # Each case's limit, and which cases must run alone.
    set(limits "")
    set(alone_cases "")
    foreach(case IN LISTS cases)
      set(full "${suite}.${case}")
      set(limit ${arg_CASE_TIMEOUT})
      set(pairs ${arg_LONGER})
      while(pairs)
        list(POP_FRONT pairs pattern seconds)
        if(full MATCHES "${pattern}" AND seconds GREATER limit)
          set(limit ${seconds})
        endif()
      endwhile()
      math(EXPR limit "${limit} * ${scale}")
      list(APPEND limits ${limit})
      set(alone ${arg_ALL_ALONE})
      foreach(pattern IN LISTS arg_ALONE)
        if(full MATCHES "${pattern}")
          set(alone TRUE)
        endif()
      endforeach()
      if(alone)
        list(APPEND alone_cases "${case}")
      endif()
    endforeach()

    # The groups of this suite: its cases that may share a process, then each case alone.
    set(groups "")
    set(shared "")
    set(index 0)
    foreach(case IN LISTS cases)
      if(NOT case IN_LIST alone_cases)
        list(APPEND shared ${index})
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
    list(LENGTH shared shared_count)
    if(shared_count GREATER 1)
      list(JOIN shared "," joined)
      list(APPEND groups "${joined}")
    elseif(shared_count EQUAL 1)
      list(APPEND groups "${shared}")
    endif()
    set(index 0)
    foreach(case IN LISTS cases)
      if(case IN_LIST alone_cases)
        list(APPEND groups ${index})
      endif()
      math(EXPR index "${index} + 1")
    endforeach()

    foreach(group IN LISTS groups)
      string(REPLACE "," ";" members "${group}")
      list(LENGTH members size)
      set(total 0)
      set(most 0)
      foreach(member IN LISTS members)
        list(GET limits ${member} limit)
        math(EXPR total "${total} + ${limit}")
        if(limit GREATER most)
          set(most ${limit})
        endif()
      endforeach()
      math(EXPR total "${total} + ${arg_OFFICE_ALLOWANCE} * ${scale}")
      if(size EQUAL 1)
        list(GET cases ${members} case)
        list(GET pretties ${members} name)
        set(name "${suite}.${name}")
        set(filter "${suite}.${case}")
      elseif(size EQUAL count)
        set(name "${suite}.*")
        set(filter "${suite}.*")
      else()
        # The cases that share a process when others of the suite run alone.
        set(filter "")
        foreach(member IN LISTS members)
          list(GET cases ${member} case)
          list(APPEND filter "${suite}.${case}")
        endforeach()
        list(JOIN filter ":" filter)
        set(name "${suite}.* (shared)")
      endif()
      string(APPEND script
        "add_test([==[${name}]==] [==[${arg_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==]"
        " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;MEET_TEST_CASE_TIMEOUT=${most}]==]"
        " TIMEOUT ${total} SKIP_REGULAR_EXPRESSION [==[\\[ ALL SKIPPED \\]]==] LABELS [==[${arg_TARGET}]==]")
      if(arg_OFFICE_FIXTURE)
        string(APPEND script " FIXTURES_REQUIRED [==[${arg_OFFICE_FIXTURE}]==]")
      endif()
      string(APPEND script ")\n")
    endforeach()
  endforeach()

  if(arg_OFFICE_FIXTURE)
    # After the binary's last test: its shared office program ends.
    set(name "${arg_TARGET}: the shared office program ends")
    string(APPEND script
      "add_test([==[${name}]==] [==[${arg_EXECUTABLE}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==]"
      " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;MEET_TEST_OFFICE_STOP=1]==] TIMEOUT 180 LABELS [==[${arg_TARGET}]==]"
      " FIXTURES_CLEANUP [==[${arg_OFFICE_FIXTURE}]==])\n")
  endif()
  file(WRITE "${arg_OUTPUT}" "${script}")
endfunction()

# Run after a test program is linked (cmake -P): lists its GoogleTest suites and writes
# one CTest test per suite into OUTPUT, so that a suite's tests share one process and
# the emulator its fixture starts. See tessellon_add_suites in gtest_suites.cmake.
#
# Variables: EXECUTABLE (the test program), PREFIX (the CTest names' first part),
# OUTPUT (the file written), EXCLUDE (suites left out) and ARGS (more arguments for
# every run), both separated by "|", TIMEOUT (seconds a suite may take; empty:
# CTest's default), LIST_TIMEOUT (seconds the listing may take), and EMULATOR (the
# command, separated by "|", that runs a cross-built program; empty: none).

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" EXCLUDE "${EXCLUDE}")
string(REPLACE "|" ";" ARGS "${ARGS}")
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(quoted_args "")
foreach(arg IN LISTS ARGS)
  string(APPEND quoted_args " [=[${arg}]=]")
endforeach()
set(quoted_emulator "")
foreach(word IN LISTS EMULATOR)
  string(APPEND quoted_emulator "[=[${word}]=] ")
endforeach()

execute_process(
  COMMAND ${EMULATOR} "${EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT ${LIST_TIMEOUT})
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  # A suite's line is its name and a full stop, with a comment on type
  # parameters after it; the tests' lines below it are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite IN_LIST EXCLUDE OR suite MATCHES "^DISABLED_")
      continue()
    endif()
    string(APPEND script
      "add_test([=[${PREFIX}.${suite}]=] ${quoted_emulator}[=[${EXECUTABLE}]=] "
      "[=[--gtest_filter=${suite}.*]=]"
      "${quoted_args})\n")
    if(TIMEOUT)
      string(APPEND script
        "set_tests_properties([=[${PREFIX}.${suite}]=] PROPERTIES TIMEOUT ${TIMEOUT})\n")
    endif()
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${script}")

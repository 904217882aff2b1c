# tessellon_add_suites(TARGET [EXCLUDE SUITE...] [ARGS ARG...] [TIMEOUT SECONDS])
#
# Registers every GoogleTest suite of the test program TARGET as one CTest test named
# TARGET.SUITE, which runs the program with --gtest_filter=SUITE.*: the suite's tests
# share one process, and so the one emulator or server its fixture starts, while
# `ctest -j` still spreads the suites over the cores. A failure names the suite in
# CTest's summary, and --output-on-failure shows GoogleTest's report of the test that
# failed. The suites are listed when the program is linked, as gtest_discover_tests
# does for single tests. EXCLUDE leaves suites out (for runs registered by hand).
# A cross-built program is listed and run through CMAKE_CROSSCOMPILING_EMULATOR (Wine
# for the Windows build).

set(TESSELLON_LIST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/list_gtest_suites.cmake")

function(tessellon_add_suites target)
  cmake_parse_arguments(S "" "TIMEOUT" "EXCLUDE;ARGS" ${ARGN})
  list(JOIN S_EXCLUDE "|" exclude)
  list(JOIN S_ARGS "|" args)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" emulator)
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
      -D "EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "PREFIX=${target}"
      -D "OUTPUT=${suites_file}"
      -D "EXCLUDE=${exclude}"
      -D "ARGS=${args}"
      -D "EMULATOR=${emulator}"
      -D "TIMEOUT=${S_TIMEOUT}"
      -D "LIST_TIMEOUT=60"
      -P "${TESSELLON_LIST_SUITES_SCRIPT}"
    BYPRODUCTS "${suites_file}"
    VERBATIM)
  # CTest reads the list when it runs; a program not built yet shows as a test
  # that fails and says so.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS [=[${suites_file}]=])\n"
    "  include([=[${suites_file}]=])\n"
    "else()\n"
    "  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

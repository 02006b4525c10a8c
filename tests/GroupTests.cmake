# Registers the tests of one test executable with CTest, a group of tests of one suite per entry:
# every entry starts the executable once, so a suite pays for one process start-up instead of one
# per test. Read by CTest before it runs the tests (the executable lists its own tests).
#
# Inputs: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_ENVIRONMENT, TEST_TIMEOUT, GROUP_SIZE, TEST_LIST
# (name of the list of entries to define), CTEST_FILE (the file written), ALONE (regular
# expressions on Suite.Case: such tests get an entry of their own named Suite.Case).

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_QUIET
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed: ${result}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(entries "")
set(suite "")
set(group "")
set(group_count 0)
set(group_index 0)

# Quotes an argument for the generated script.
macro(flush_group)
  if(group)
    math(EXPR group_index "${group_index} + 1")
    string(REPLACE ";" ":" filter "${group}")
    set(name "${suite}group${group_index}")
    string(APPEND script
      "add_test([=[${name}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==] --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] "
      "ENVIRONMENT [==[${TEST_ENVIRONMENT}]==] TIMEOUT ${TEST_TIMEOUT})\n")
    list(APPEND entries "${name}")
    set(group "")
    set(group_count 0)
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.[ ]*(#.*)?$")
    flush_group()
    set(suite "${CMAKE_MATCH_1}.")
    set(group_index 0)
  elseif(line MATCHES "^  ([^ #]+)")
    set(test "${suite}${CMAKE_MATCH_1}")
    set(alone FALSE)
    foreach(re IN LISTS ALONE)
      if(test MATCHES "${re}")
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      string(APPEND script
        "add_test([=[${test}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${test}]==] --gtest_also_run_disabled_tests)\n"
        "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] "
        "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] "
        "ENVIRONMENT [==[${TEST_ENVIRONMENT}]==] TIMEOUT ${TEST_TIMEOUT})\n")
      list(APPEND entries "${test}")
    else()
      list(APPEND group "${test}")
      math(EXPR group_count "${group_count} + 1")
      if(group_count EQUAL GROUP_SIZE)
        flush_group()
      endif()
    endif()
  endif()
endforeach()
flush_group()

string(APPEND script "set([==[${TEST_LIST}]==] [==[${entries}]==])\n")
file(WRITE "${CTEST_FILE}" "${script}")

# Tests left out of a build, each by name and with the reason, and the checks that no test file
# and no test case falls out of a build unseen.
#
# Test files: every tests/**/*_test.cpp is either a source of a test program of this build, or
# built into another build's test program whose cases this build's whole runs run, or left out
# of it by name by the code that leaves it out. The check reads the sources of the build's own
# targets, whatever globs or lists gave them, so a test file in a folder no glob takes fails
# the configure.
#
#   ratiomon_leave_out_tests(REASON PATH...)    PATH: a test file, or a folder ending in "/",
#                                               relative to the source tree
#   ratiomon_whole_run_tests(PROGRAM FILE...)   FILEs are built into PROGRAM, the test program
#                                               of another build (the native one), whose cases
#                                               of them this build's whole runs run
#   ratiomon_check_test_sources()                at the end of the configure
#
# Test cases: a GoogleTest case that cannot apply on this host (not this system, a tool that
# is not installed) is not registered at all, rather than registered to skip itself, and the
# configure says so. Every other case of the build's test programs, of PROGRAM's cases from
# the whole-run files, and of the scripts of tests is run by one of the build's CTest tests:
# the build's every_case_run_or_left_out test compares the names (cmake/check-test-cases.cmake).
#
#   ratiomon_leave_out_cases(LIST REASON CASE...)  appends the cases (Suite.Case, or a pattern
#                                                   of GoogleTest's filter) to LIST
#   ratiomon_gtest_filter(OUT LIST [SUITE])         --gtest_filter's negative part for the cases
#                                                   of LIST (of SUITE only, when given), or ""
#   ratiomon_case_script(SCRIPT)                    a shell script of tests whose cases are
#                                                   checked as a test program's: with
#                                                   RATIOMON_LIST_CASES set it lists them in
#                                                   GoogleTest's form instead of running them,
#                                                   all of them when given no arguments
#   ratiomon_check_test_cases()                     at the end of the configure

function(ratiomon_leave_out_cases list reason)
  foreach(name ${ARGN})
    message(STATUS "Not registered here: ${name}: ${reason}")
    set_property(GLOBAL APPEND PROPERTY RATIOMON_LEFT_OUT_CASES "${name}")
  endforeach()
  set(${list} ${${list}} ${ARGN} PARENT_SCOPE)
endfunction()

function(ratiomon_gtest_filter out list)
  set(names)
  foreach(name ${${list}})
    if(ARGC GREATER 2 AND NOT name MATCHES "^${ARGV2}\\.")
      continue()
    endif()
    list(APPEND names ${name})
  endforeach()
  list(JOIN names ":" joined)
  if(joined)
    set(${out} "-${joined}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(ratiomon_leave_out_tests reason)
  foreach(path ${ARGN})
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} NORMALIZE
               OUTPUT_VARIABLE absolute)
    cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
    if(path MATCHES "/$" AND NOT relative MATCHES "/$")
      string(APPEND relative "/")
    endif()
    set_property(GLOBAL APPEND PROPERTY RATIOMON_LEFT_OUT_TESTS "${relative}")
    set_property(GLOBAL PROPERTY "RATIOMON_LEFT_OUT_REASON_${relative}" "${reason}")
  endforeach()
endfunction()

function(ratiomon_whole_run_tests program)
  get_property(known GLOBAL PROPERTY RATIOMON_WHOLE_RUN_PROGRAM)
  if(known AND NOT known STREQUAL program)
    message(FATAL_ERROR "Whole runs from two test programs: ${known} and ${program}")
  endif()
  set_property(GLOBAL PROPERTY RATIOMON_WHOLE_RUN_PROGRAM "${program}")
  foreach(path ${ARGN})
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} NORMALIZE
               OUTPUT_VARIABLE absolute)
    cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
    set_property(GLOBAL APPEND PROPERTY RATIOMON_WHOLE_RUN_FILES "${relative}")
  endforeach()
endfunction()

# Every target defined in DIRECTORY and below.
function(ratiomon_targets_below directory out)
  get_property(found DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    ratiomon_targets_below(${subdirectory} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The sources, relative to the source tree, of every target defined in DIRECTORY and below.
function(ratiomon_target_sources_below directory out)
  set(found)
  ratiomon_targets_below(${directory} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    foreach(source ${sources})
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE absolute)
      cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${CMAKE_SOURCE_DIR}
                 OUTPUT_VARIABLE relative)
      list(APPEND found ${relative})
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(ratiomon_check_test_sources)
  file(GLOB_RECURSE test_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
  ratiomon_target_sources_below(${CMAKE_SOURCE_DIR} built)
  get_property(left_out GLOBAL PROPERTY RATIOMON_LEFT_OUT_TESTS)
  get_property(whole_runs GLOBAL PROPERTY RATIOMON_WHOLE_RUN_FILES)
  set(missing)
  set(built_count 0)
  set(whole_run_count 0)
  set(left_out_count 0)
  set(used_left_out)
  foreach(file ${test_files})
    if(file IN_LIST built)
      math(EXPR built_count "${built_count} + 1")
      continue()
    endif()
    if(file IN_LIST whole_runs)
      math(EXPR whole_run_count "${whole_run_count} + 1")
      continue()
    endif()
    set(reason)
    foreach(path ${left_out})
      string(LENGTH "${path}" length)
      string(SUBSTRING "${file}" 0 ${length} head)
      if(file STREQUAL path OR (path MATCHES "/$" AND head STREQUAL path))
        get_property(reason GLOBAL PROPERTY "RATIOMON_LEFT_OUT_REASON_${path}")
        list(APPEND used_left_out ${path})
        break()
      endif()
    endforeach()
    if(reason)
      math(EXPR left_out_count "${left_out_count} + 1")
    else()
      list(APPEND missing ${file})
    endif()
  endforeach()
  # A name left out that names no test file is a mistake too: the file it meant was renamed or
  # moved, and may now be built nowhere.
  set(stale)
  foreach(path ${left_out})
    if(NOT path IN_LIST used_left_out AND NOT path IN_LIST built)
      list(APPEND stale ${path})
    endif()
  endforeach()
  foreach(path ${whole_runs})
    if(NOT path IN_LIST test_files)
      list(APPEND stale ${path})
    endif()
  endforeach()
  if(missing OR stale)
    list(JOIN missing "\n  " missing_lines)
    list(JOIN stale "\n  " stale_lines)
    message(FATAL_ERROR
      "Test files that this build neither builds nor leaves out by name:\n  ${missing_lines}\n"
      "Names left out that match no test file of the tree:\n  ${stale_lines}\n"
      "Build each test file into a test program, run it by the whole runs "
      "(ratiomon_whole_run_tests), or leave it out with ratiomon_leave_out_tests(REASON FILE) "
      "where it cannot apply.")
  endif()
  message(STATUS "Test files: ${built_count} built, ${whole_run_count} run by the whole runs, "
                 "${left_out_count} left out by name")
  list(REMOVE_DUPLICATES used_left_out)
  foreach(path ${used_left_out})
    get_property(reason GLOBAL PROPERTY "RATIOMON_LEFT_OUT_REASON_${path}")
    message(STATUS "  left out: ${path}: ${reason}")
  endforeach()
endfunction()

function(ratiomon_case_script script)
  cmake_path(ABSOLUTE_PATH script BASE_DIRECTORY ${CMAKE_SOURCE_DIR} NORMALIZE
             OUTPUT_VARIABLE absolute)
  set_property(GLOBAL APPEND PROPERTY RATIOMON_CASE_SCRIPTS "${absolute}")
endfunction()

# True in OUT when TARGET links GoogleTest, itself or through the libraries it links.
function(ratiomon_links_gtest target out)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^(GTest::gtest|GTest::GTest|gtest)$")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${item} ${property})
      if(libraries)
        list(APPEND pending ${libraries})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The GoogleTest programs among the targets defined in DIRECTORY and below.
function(ratiomon_gtest_programs_below directory out)
  set(found)
  ratiomon_targets_below(${directory} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      ratiomon_links_gtest(${target} links)
      if(links)
        list(APPEND found ${target})
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes what the check needs into the build folder (test-cases.cmake) and registers the check
# as the test every_case_run_or_left_out. Every GoogleTest program of the build is found by
# what it links, so a new one needs no line here.
function(ratiomon_check_test_cases)
  ratiomon_gtest_programs_below(${CMAKE_SOURCE_DIR} programs)
  set(RATIOMON_PROGRAM_NAMES ${programs})
  set(RATIOMON_PROGRAM_FILES)
  foreach(program ${programs})
    list(APPEND RATIOMON_PROGRAM_FILES "$<TARGET_FILE:${program}>")
  endforeach()
  set(RATIOMON_SOURCE_DIR ${CMAKE_SOURCE_DIR})
  set(RATIOMON_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
  get_property(RATIOMON_WHOLE_RUN_PROGRAM GLOBAL PROPERTY RATIOMON_WHOLE_RUN_PROGRAM)
  get_property(RATIOMON_WHOLE_RUN_FILES GLOBAL PROPERTY RATIOMON_WHOLE_RUN_FILES)
  get_property(RATIOMON_CASE_SCRIPTS GLOBAL PROPERTY RATIOMON_CASE_SCRIPTS)
  get_property(RATIOMON_LEFT_OUT_CASES GLOBAL PROPERTY RATIOMON_LEFT_OUT_CASES)
  list(REMOVE_DUPLICATES RATIOMON_LEFT_OUT_CASES)
  set(content "# What cmake/check-test-cases.cmake checks in this build; written by the configure.\n")
  foreach(variable SOURCE_DIR EMULATOR PROGRAM_NAMES PROGRAM_FILES WHOLE_RUN_PROGRAM
                   WHOLE_RUN_FILES CASE_SCRIPTS LEFT_OUT_CASES)
    string(APPEND content "set(RATIOMON_${variable} [==[${RATIOMON_${variable}}]==])\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-cases.cmake CONTENT "${content}")
  add_test(NAME every_case_run_or_left_out
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DCASES=${CMAKE_BINARY_DIR}/test-cases.cmake
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check-test-cases.cmake)
  set_tests_properties(every_case_run_or_left_out PROPERTIES
    PASS_REGULAR_EXPRESSION "every one of the [0-9]+ cases held is run or left out by name"
    SKIP_REGULAR_EXPRESSION "no Linux test program at")
  # The programs start under the emulator as the tests' own starts do.
  if(RATIOMON_EMULATOR_FIXTURE)
    set_tests_properties(every_case_run_or_left_out PROPERTIES
      FIXTURES_REQUIRED ${RATIOMON_EMULATOR_FIXTURE})
  endif()
endfunction()

# Tests left out of a build, each by name and with the reason, and a check that no test file
# falls out of a build unseen.
#
# Test files: every tests/**/*_test.cpp is either a source of a test program of this build or
# left out of it by name by the code that leaves it out. The check reads the sources of the
# build's own targets, whatever globs or lists gave them, so a test file in a folder no glob
# takes fails the configure.
#
#   ratiomon_leave_out_tests(REASON PATH...)    PATH: a test file, or a folder ending in "/",
#                                               relative to the source tree
#   ratiomon_check_test_sources()                at the end of the configure
#
# Test cases: a GoogleTest case that cannot apply on this host (not this system, a tool that
# is not installed) is not registered at all, rather than registered to skip itself, and the
# configure says so.
#
#   ratiomon_leave_out_cases(LIST REASON CASE...)  appends the cases (Suite.Case) to LIST
#   ratiomon_gtest_filter(OUT LIST [SUITE])         --gtest_filter's negative part for the cases
#                                                   of LIST (of SUITE only, when given), or ""

function(ratiomon_leave_out_cases list reason)
  foreach(name ${ARGN})
    message(STATUS "Not registered here: ${name}: ${reason}")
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

# The sources, relative to the source tree, of every target defined in DIRECTORY and below.
function(ratiomon_target_sources_below directory out)
  set(found)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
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
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    ratiomon_target_sources_below(${subdirectory} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(ratiomon_check_test_sources)
  file(GLOB_RECURSE test_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
  ratiomon_target_sources_below(${CMAKE_SOURCE_DIR} built)
  get_property(left_out GLOBAL PROPERTY RATIOMON_LEFT_OUT_TESTS)
  set(missing)
  set(built_count 0)
  set(left_out_count 0)
  set(used_left_out)
  foreach(file ${test_files})
    if(file IN_LIST built)
      math(EXPR built_count "${built_count} + 1")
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
  if(missing OR stale)
    list(JOIN missing "\n  " missing_lines)
    list(JOIN stale "\n  " stale_lines)
    message(FATAL_ERROR
      "Test files that this build neither builds nor leaves out by name:\n  ${missing_lines}\n"
      "Names left out that match no test file of the tree:\n  ${stale_lines}\n"
      "Build each test file into a test program, or leave it out with "
      "ratiomon_leave_out_tests(REASON FILE) where it cannot apply.")
  endif()
  message(STATUS "Test files: ${built_count} built, ${left_out_count} left out by name")
  list(REMOVE_DUPLICATES used_left_out)
  foreach(path ${used_left_out})
    get_property(reason GLOBAL PROPERTY "RATIOMON_LEFT_OUT_REASON_${path}")
    message(STATUS "  left out: ${path}: ${reason}")
  endforeach()
endfunction()

# Fails when a file outside the two system folders of the platform layer includes a header of
# the system: what only POSIX or Windows has stays in src/platform/posix/ and
# src/platform/windows/, so that a file's folder says whether it may touch the system (the
# contracts, the pure codecs and what both systems share include nothing of it).
#
#   cmake -DSOURCE_DIR=<tree> -P check-layout.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(system_headers
  "unistd\\.h" "termios\\.h" "fcntl\\.h" "poll\\.h" "signal\\.h" "csignal" "langinfo\\.h"
  "pthread\\.h" "sys/[a-z_/]+\\.h" "windows\\.h" "io\\.h" "conio\\.h" "dirent\\.h")
list(JOIN system_headers "|" alternatives)
set(system_include "#[ \t]*include[ \t]*<(${alternatives})>")

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(offenders)
foreach(source ${sources})
  if(source MATCHES "^src/platform/(posix|windows)/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "${system_include}")
  foreach(line ${lines})
    list(APPEND offenders "${source}: ${line}")
  endforeach()
endforeach()
list(LENGTH sources checked)
if(checked LESS 50)
  message(FATAL_ERROR "found only ${checked} source files under ${SOURCE_DIR}/src")
endif()
if(offenders)
  list(JOIN offenders "\n  " shown)
  message(FATAL_ERROR "system headers outside the system folders:\n  ${shown}")
endif()
message(STATUS "no system header outside the system folders (${checked} files)")

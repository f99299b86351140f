# Fails when a file outside the two system folders of the platform layer includes a header of
# the system: what only POSIX or Windows has stays in src/platform/posix/ and
# src/platform/windows/, so that a file's folder says whether it may touch the system (the
# contracts, the pure codecs and what both systems share include nothing of it).
#
# Fails too when one class or struct name is defined at namespace scope in two headers under
# src/: each contract's class is declared once, and the two systems' implementations of one
# shape are classes of their own, named for their system. Forward declarations and classes
# nested in another are not counted.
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

# Namespace-scope definitions start in the first column (the committed .clang-format indents
# no namespace); a line that ends in a semicolon without a brace only names the class.
set(definition "^(class|struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
set(names)
foreach(source ${sources})
  if(NOT source MATCHES "\\.h$")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "${definition}")
  foreach(line ${lines})
    if(line MATCHES ";[ \t]*$" AND NOT line MATCHES "{")
      continue()
    endif()
    string(REGEX MATCH "${definition}" found "${line}")
    set(name ${CMAKE_MATCH_2})
    if(NOT DEFINED headers_of_${name})
      list(APPEND names ${name})
    endif()
    list(APPEND headers_of_${name} ${source})
  endforeach()
endforeach()
set(doubled)
foreach(name ${names})
  list(REMOVE_DUPLICATES headers_of_${name})
  list(LENGTH headers_of_${name} count)
  if(count GREATER 1)
    list(JOIN headers_of_${name} ", " shown)
    list(APPEND doubled "${name}: ${shown}")
  endif()
endforeach()
list(LENGTH names declared)
if(declared LESS 50)
  message(FATAL_ERROR "found only ${declared} class and struct names under ${SOURCE_DIR}/src")
endif()
if(doubled)
  list(JOIN doubled "\n  " shown)
  message(FATAL_ERROR "class or struct names declared in more than one header:\n  ${shown}")
endif()
message(STATUS "no system header outside the system folders (${checked} files), "
               "and each of ${declared} class and struct names declared in one header")

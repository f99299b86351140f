# Fails when a file outside the two system folders of the platform layer includes a header of
# the system: what only POSIX or Windows has stays in src/platform/posix/ and
# src/platform/windows/, so that a file's folder says whether it may touch the system (the
# contracts, the pure codecs and what both systems share include nothing of it).
#
# Fails too when a folder of the platform layer, or runtime/, includes a header of a folder
# above it: runtime/ includes only itself; the contracts only themselves and runtime/; the
# codecs the contracts besides; what both systems share the codecs besides; each system's
# folder all of those but not the other system's. So no two folders include each other.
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

# The folders a folder may include from, its own among them: each folder only those beneath it.
set(beneath_runtime "runtime")
set(beneath_platform/contracts "platform/contracts|runtime")
set(beneath_platform/codecs "platform/codecs|platform/contracts|runtime")
set(beneath_platform/common "platform/common|platform/codecs|platform/contracts|runtime")
set(beneath_platform/posix "platform/posix|platform/common|platform/codecs|platform/contracts|runtime")
set(beneath_platform/windows
  "platform/windows|platform/common|platform/codecs|platform/contracts|runtime")
set(upward)
foreach(source ${sources})
  if(NOT source MATCHES "^src/(runtime|platform/[a-z]+)/[^/]+$")
    continue()
  endif()
  set(folder ${CMAKE_MATCH_1})
  if(NOT DEFINED beneath_${folder})
    list(APPEND upward "${source}: a folder of the platform layer that the check does not know")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "\"(${beneath_${folder}})/[^/\"]+\"")
      list(APPEND upward "${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(upward)
  list(JOIN upward "\n  " shown)
  message(FATAL_ERROR "includes of a folder above the including one:\n  ${shown}")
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
               "no include of a folder above the including one, "
               "and each of ${declared} class and struct names declared in one header")

# Shows that check-layout.cmake fails on each fault it is there to catch: it runs the check on
# copies of src/, each with one planted header, and expects the check to refuse the faults and
# to accept what only looks like one (a forward declaration, a nested class).
#
#   cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch folder> -P check-layout-faults.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
get_filename_component(WORK_DIR "${WORK_DIR}" ABSOLUTE)

# Each case: its name, where the planted header goes ("-" for none), its text (" SEMICOLON"
# standing for a semicolon, which would split the list) and what the check must say
# ("accepted" for a tree it must pass).
set(cases
  "clean copy|-|-|accepted"
  "a system header in the report|src/report/planted.h|#include <unistd.h>|system headers outside the system folders:.*src/report/planted.h"
  "a Windows header in the codecs|src/platform/codecs/planted.h|#  include <windows.h>|system headers outside the system folders:.*src/platform/codecs/planted.h"
  "a struct of the contracts again|src/report/planted.h|struct ScreenFrame {|declared in more than one header:.*ScreenFrame: .*src/report/planted.h"
  "a class of the contracts again in a system folder|src/platform/posix/planted.h|class Display final : public Keyboard {|declared in more than one header:.*Display: .*src/platform/posix/planted.h"
  "a contract on what both systems share|src/platform/contracts/planted.h|#include \"platform/common/plain_display.h\"|includes of a folder above the including one:.*src/platform/contracts/planted.h"
  "a codec on a system's folder|src/platform/codecs/planted.h|#include \"platform/posix/write_all.h\"|includes of a folder above the including one:.*src/platform/codecs/planted.h"
  "one system's folder on the other's|src/platform/posix/planted.h|#include \"platform/windows/write_all.h\"|includes of a folder above the including one:.*src/platform/posix/planted.h"
  "the runtime on the contracts|src/runtime/planted.h|#  include \"platform/contracts/clock.h\"|includes of a folder above the including one:.*src/runtime/planted.h"
  "a folder the check does not know|src/platform/other/planted.h|#include \"runtime/failure.h\"|folder of the platform layer that the check does not know"
  "a contract on the runtime|src/platform/contracts/planted.h|#include \"runtime/failure.h\"|accepted"
  "a forward declaration|src/report/planted.h|class Display SEMICOLON|accepted"
  "a nested class|src/report/planted.h|  struct ScreenFrame {|accepted")

set(failures)
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 planted)
  list(GET fields 2 text)
  list(GET fields 3 expected)
  string(REPLACE " SEMICOLON" ";" text "${text}")
  math(EXPR index "${index} + 1")
  set(tree ${WORK_DIR}/case-${index})
  file(REMOVE_RECURSE ${tree})
  file(COPY ${SOURCE_DIR}/src DESTINATION ${tree})
  if(NOT planted STREQUAL "-")
    file(WRITE ${tree}/${planted} "#pragma once\n\n${text}\n")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CMAKE_CURRENT_LIST_DIR}/check-layout.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(expected STREQUAL "accepted")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: refused: ${output}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${name}: accepted")
  elseif(NOT output MATCHES "${expected}")
    list(APPEND failures "${name}: refused with another message: ${output}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " shown)
  message(FATAL_ERROR "the layout check judged these wrongly:\n  ${shown}")
endif()
message(STATUS "the layout check refuses every planted fault (${index} cases)")

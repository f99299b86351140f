# Every test has a time limit, so that a test that hangs fails within minutes, under its own
# name, instead of waiting for CI's limit.
#
# RATIOMON_TEST_TIMEOUT is the limit, in seconds, of a test on this machine's own processor; a
# test that runs under an emulator (qemu-user, wine) or in the sanitizer build gets
# RATIOMON_TEST_SLOWDOWN times as long, since those run several times slower than the native
# build. A test known to be slow names its own limit, in the same native seconds.
#
#   ratiomon_test_timeout(SECONDS TEST...)  a limit of its own for each TEST
#   ratiomon_limit_tests()                  at the end of the configure: the default limit for
#                                           every test of the directory that has none
#   RATIOMON_TEST_LIMIT                     the default limit as this build counts it, for
#                                           tests CTest learns of only when it runs
#                                           (gtest_discover_tests' PROPERTIES)
set(RATIOMON_TEST_TIMEOUT 60 CACHE STRING
  "Time limit of a test on this machine's own processor, in seconds")
# The factor is worked out at every configure, not kept from the first: a build folder
# configured again with the sanitizers or an emulator must not keep the native limit.
set(RATIOMON_TEST_SLOWDOWN "" CACHE STRING
  "Times slower than natively this build's tests run; empty: 5 under emulators or sanitizers")
if(NOT RATIOMON_TEST_SLOWDOWN STREQUAL "")
  set(ratiomon_slowdown ${RATIOMON_TEST_SLOWDOWN})
elseif(CMAKE_CROSSCOMPILING_EMULATOR OR RATIOMON_SANITIZE)
  set(ratiomon_slowdown 5)
else()
  set(ratiomon_slowdown 1)
endif()
set(RATIOMON_TEST_SLOWDOWN ${ratiomon_slowdown})
math(EXPR RATIOMON_TEST_LIMIT "${RATIOMON_TEST_TIMEOUT} * ${RATIOMON_TEST_SLOWDOWN}")

function(ratiomon_test_timeout seconds)
  math(EXPR limit "${seconds} * ${RATIOMON_TEST_SLOWDOWN}")
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${limit})
endfunction()

function(ratiomon_limit_tests)
  get_property(tests DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY TESTS)
  set(count 0)
  foreach(test ${tests})
    get_test_property(${test} TIMEOUT limit)
    if(NOT limit)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${RATIOMON_TEST_LIMIT})
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  message(STATUS "Test time limits: ${RATIOMON_TEST_LIMIT} s for each of the ${count} tests "
                 "registered here that names none (${RATIOMON_TEST_SLOWDOWN} times "
                 "${RATIOMON_TEST_TIMEOUT} s at native speed), and for each GoogleTest case")
endfunction()

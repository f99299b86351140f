# ratiomon_ctest_tests(BUILD_DIR JSON COUNT): CTest's own list of the tests of a build, as JSON
# (ctest --show-only=json-v1, the GoogleTest cases CTest learns of only when it runs included),
# and how many there are. For the scripts that check a build's tests (check-time-limits.cmake,
# check-test-cases.cmake); a folder CTest cannot list fails them.
function(ratiomon_ctest_tests build_dir out_json out_count)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${build_dir} --show-only=json-v1
    TIMEOUT 300 RESULT_VARIABLE listed OUTPUT_VARIABLE json ERROR_VARIABLE errors)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "ctest cannot list the tests of ${build_dir} (${listed}):\n${errors}")
  endif()
  string(JSON count LENGTH "${json}" tests)
  set(${out_json} "${json}" PARENT_SCOPE)
  set(${out_count} ${count} PARENT_SCOPE)
endfunction()

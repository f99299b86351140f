# Whole runs of a Linux cross build: the native build's whole-run tests (RATIOMON_LINUX_BUILD),
# with this build's programs as the programs under test, started through wrappers that run them
# under the emulator, and compared with the native programs on the same boards.
set(RATIOMON_LINUX_BUILD "" CACHE PATH
  "The native build of this source tree whose whole-run tests run against this build")
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " RATIOMON_EMULATOR_LINE)
list(JOIN RATIOMON_STATIC_EMULATOR " " RATIOMON_STATIC_EMULATOR_LINE)
# A release build's whole runs are those of its static programs, the ones its tarball ships,
# which the emulator starts without the target's loader.
foreach(program ratiomon ratiomon-preview ratiomon-nightly ratiomon-undo make_board
        screen_picture)
  set(built ${program})
  set(emulator_line "${RATIOMON_EMULATOR_LINE}")
  if(RATIOMON_RELEASE AND program MATCHES "^ratiomon")
    set(built ${program}-static)
    set(emulator_line "${RATIOMON_STATIC_EMULATOR_LINE}")
  endif()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/under-emulator/${program}
    CONTENT "#!/bin/sh\n# ${program} of this build, for the native build's whole-run tests.\nexec ${emulator_line} $<TARGET_FILE:${built}> \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE)
endforeach()
target_compile_definitions(ratiomon_tests PRIVATE RATIOMON_EMULATOR="${RATIOMON_EMULATOR_LINE}")
# The README pictures are drawn by this build's tool, and must come out the same.
set(RATIOMON_PICTURE_TOOL ${CMAKE_BINARY_DIR}/under-emulator/screen_picture)

set(RATIOMON_WHOLE_RUN_SUITES
  CrossRunTest RatiomonBinaryTest RatiomonPreviewBinaryTest FaultTest TerminalRunTest
  TerminalKeysTest SysopMistakesTest HostileStartTest FirstNightTest ExitStatusTest
  NightlyTest DistinctNamesTest UndoBinaryTest)
# Runs by root, and names planted by another user, which only root can arrange.
execute_process(COMMAND id -u OUTPUT_VARIABLE RATIOMON_CROSS_USER_ID
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(RATIOMON_CROSS_USER_ID STREQUAL "0")
  list(APPEND RATIOMON_WHOLE_RUN_SUITES RootRunTest PlantedNamesTest NightlyRootTest)
endif()
# User files past 2 and 4 GiB on the 32-bit hosts, whose file offsets are not 64-bit by
# themselves: armhf and armel under the emulator, i686 on a real kernel.
if(RATIOMON_TARGET MATCHES "^(arm-linux-gnueabihf|arm-linux-gnueabi|i686-linux-gnu)$")
  list(APPEND RATIOMON_WHOLE_RUN_SUITES LargeUserFileTest)
endif()
if(RATIOMON_TARGET STREQUAL "s390x-linux-gnu")
  # s390x checks byte order with the unit suites; the whole runs are the other hosts'.
  ratiomon_leave_out_tests("whole runs, which are the other hosts': s390x is a byte-order check"
    ${RATIOMON_WHOLE_RUN_TESTS})
elseif(NOT RATIOMON_LINUX_BUILD)
  ratiomon_leave_out_tests(
    "whole runs, which a cross build given the native build (RATIOMON_LINUX_BUILD) runs"
    ${RATIOMON_WHOLE_RUN_TESTS})
else()
  ratiomon_whole_run_tests(${RATIOMON_LINUX_BUILD}/ratiomon_tests ${RATIOMON_WHOLE_RUN_TESTS})
  # Whole runs that cannot apply to another build's programs are not run (the configure names
  # each): the faults and pauses preloaded into a program are the native build's, for its own.
  set(RATIOMON_WHOLE_RUNS_LEFT_OUT)
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "the fault is preloaded into the native build's own programs only"
    RatiomonBinaryTest.AFileCutUnderARecordIsNotGrownAgain
    HostileStartTest.AStopBeforeTheHandlersAreInEndsTheRunWithNothingWritten
    HostileStartTest.AStopAtAnyCallOfTheTerminalSessionLeavesTheTerminalAsItWas
    NightlyTest.ASecondNightIsRefusedAtEverySyncOfTheFirst
    NightlyTest.AStopAtEverySyncIsFiledAndEndsTheNightByItsSignal
    UndoBinaryTest.AnUndoKilledAtEverySyncIsFinishedByRunningItAgain
    DistinctNamesTest.OnAFatVolumeAFileTheKernelForgotIsKnownByItsPath)
  if(RATIOMON_NO_FAT_VOLUME)
    ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT "${RATIOMON_NO_FAT_VOLUME}"
      DistinctNamesTest.OnAFatVolumeANameInAnotherCaseIsOneFile)
  endif()
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "Windows' read-only attribute; the Windows build's whole runs run it"
    RatiomonPreviewBinaryTest.AUserFileWithTheReadOnlyAttributeIsNamedSo)
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "makes its locales for the C library of this machine, not of the target" "LocaleRunTest.*")
  if(NOT "RootRunTest" IN_LIST RATIOMON_WHOLE_RUN_SUITES)
    ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
      "runs the programs as root, and gives files to other users, which needs root"
      "RootRunTest.*" "PlantedNamesTest.*" "NightlyRootTest.*")
    ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT "needs root to mount a loop device"
      NightlyTest.AFullLogsFolderEndsTheNightWith1AndLeavesNoFileCutShort)
  endif()
  if(NOT "LargeUserFileTest" IN_LIST RATIOMON_WHOLE_RUN_SUITES)
    ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
      "a 64-bit host's file offsets are 64-bit by themselves" "LargeUserFileTest.*")
  endif()
  foreach(suite ${RATIOMON_WHOLE_RUN_SUITES})
    ratiomon_gtest_filter(left_out RATIOMON_WHOLE_RUNS_LEFT_OUT ${suite})
    string(REGEX REPLACE "^-" "" left_out "${left_out}")
    add_test(NAME whole_runs_${suite}
      COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/run-whole-runs ${RATIOMON_LINUX_BUILD}/ratiomon_tests
              ${CMAKE_BINARY_DIR}/under-emulator ${suite} posix "${left_out}")
    # Without the native build the test is skipped, not passed.
    set_tests_properties(whole_runs_${suite} PROPERTIES SKIP_RETURN_CODE 77)
    # A whole suite in one test, every program start under the emulator.
    ratiomon_test_timeout(90 whole_runs_${suite})
  endforeach()
endif()

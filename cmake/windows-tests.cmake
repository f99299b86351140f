# The test suite of the Windows build, run under wine (the cross build's emulator).
#
# - The suite's platform-independent tests and the tests of the Windows layer
#   (tests/platform/windows/) are built from their folders, one test program per folder, and
#   each program is one CTest test: every test program start is a start of wine, so one per
#   test case would cost more than the tests themselves.
# - Whole runs of ratiomon.exe are the Linux suite's own whole-run tests, run by the Linux
#   build's test program (RATIOMON_LINUX_BUILD) with ratiomon.exe under wine as the program
#   under test, and compared with the Linux ratiomon on the same boards.
#
include(${CMAKE_CURRENT_LIST_DIR}/googletest-sources.cmake)

# Paths as the programs under wine see them: wine's drive Z: is the root of the file system.
if(CMAKE_CROSSCOMPILING)
  set(RATIOMON_WINDOWS_ROOT "Z:")
else()
  set(RATIOMON_WINDOWS_ROOT "")
endif()

# Tests that need POSIX itself: processes started with fork, pseudo-terminals, tmux, signals,
# file descriptors. Those of whole runs (RATIOMON_WHOLE_RUN_TESTS) run against ratiomon.exe
# below, as the Linux build's cases.
set(RATIOMON_WHOLE_RUN_TESTS
  tests/night/nightly_test.cpp
  tests/undo/undo_binary_test.cpp
  tests/run/cross_run_test.cpp
  tests/run/distinct_names_test.cpp
  tests/run/exit_status_test.cpp
  tests/run/fault_test.cpp
  tests/run/first_night_test.cpp
  tests/run/ratiomon_binary_test.cpp
  tests/run/ratiomon_preview_binary_test.cpp
  tests/run/terminal_keys_test.cpp
  tests/run/terminal_run_test.cpp)
set(RATIOMON_POSIX_ONLY_TESTS
  ${RATIOMON_WHOLE_RUN_TESTS}
  tests/doc/manual_page_test.cpp
  tests/install/install_test.cpp
  tests/run/hostile_start_test.cpp
  tests/run/large_user_file_test.cpp
  tests/run/locale_run_test.cpp
  tests/run/planted_names_test.cpp
  tests/run/preview_file_system_test.cpp
  tests/run/preview_run_test.cpp
  tests/run/root_run_test.cpp
  tests/run/sysop_mistakes_test.cpp)
# Windows takes names that differ only in case as one name, and looks for no such name.
set(RATIOMON_CASE_NAME_TESTS tests/run/diagnosis/advice_facts_test.cpp)
set(RATIOMON_POSIX_ONLY_SUPPORT
  tests/support/held_pipe.cpp
  tests/support/io_faults.cpp
  tests/support/large_board.cpp
  tests/support/mounted_image.cpp
  tests/support/paused_program.cpp
  tests/support/piped_program.cpp
  tests/support/program_run.cpp
  tests/support/pseudo_terminal.cpp
  tests/support/tmux_terminal.cpp
  tests/support/unprivileged.cpp
  tests/support/write_faults.cpp)

file(GLOB RATIOMON_TEST_SUPPORT CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
  tests/support/*.cpp)
list(REMOVE_ITEM RATIOMON_TEST_SUPPORT ${RATIOMON_POSIX_ONLY_SUPPORT})
set(RATIOMON_POSIX_ONLY_NOT_WHOLE_RUNS ${RATIOMON_POSIX_ONLY_TESTS})
list(REMOVE_ITEM RATIOMON_POSIX_ONLY_NOT_WHOLE_RUNS ${RATIOMON_WHOLE_RUN_TESTS})
ratiomon_leave_out_tests("needs POSIX: fork, pseudo-terminals, tmux, signals or descriptors"
  ${RATIOMON_POSIX_ONLY_NOT_WHOLE_RUNS})
ratiomon_leave_out_tests("looks for names that differ only in case, which Windows takes as one"
  ${RATIOMON_CASE_NAME_TESTS})
# The shipped documents are the same files for every build; the Linux build compares them with
# the project's version.
ratiomon_leave_out_tests("reads the source tree's documents, which the Linux build checks"
  tests/doc/shipped_documents_test.cpp tests/doc/version_test.cpp
  tests/doc/debian_changelog_test.cpp)
list(FILTER RATIOMON_TEST_SUPPORT EXCLUDE REGEX "_test\\.cpp$")
add_library(ratiomon_test_support STATIC ${RATIOMON_TEST_SUPPORT})
target_include_directories(ratiomon_test_support PUBLIC tests)
target_link_libraries(ratiomon_test_support PUBLIC ratiomon_core GTest::gtest)
target_compile_definitions(ratiomon_test_support PUBLIC
  RATIOMON_SOURCE_DIR="${RATIOMON_WINDOWS_ROOT}${CMAKE_SOURCE_DIR}"
  RATIOMON_BINARY="${RATIOMON_WINDOWS_ROOT}$<TARGET_FILE:ratiomon>"
  RATIOMON_PREVIEW_BINARY="${RATIOMON_WINDOWS_ROOT}$<TARGET_FILE:ratiomon-preview>"
  RATIOMON_NIGHTLY_BINARY="${RATIOMON_WINDOWS_ROOT}$<TARGET_FILE:ratiomon-nightly>"
  RATIOMON_UNDO_BINARY="${RATIOMON_WINDOWS_ROOT}$<TARGET_FILE:ratiomon-undo>"
  RATIOMON_TEST_SLOWDOWN=${RATIOMON_TEST_SLOWDOWN})

# The wine prefix, made once, after the 32-bit wine is installed: a prefix made before it
# cannot start a 32-bit program. Every test that starts a program under wine needs it, the
# check of the test cases included (RATIOMON_EMULATOR_FIXTURE).
if(CMAKE_CROSSCOMPILING)
  set(RATIOMON_EMULATOR_FIXTURE wine_prefix)
  add_test(NAME wine_prefix
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/make-wine-prefix ${RATIOMON_WINE_PREFIX}
            $<TARGET_FILE:ratiomon-preview>)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix
    PASS_REGULAR_EXPRESSION "wine prefix ready")
endif()

function(ratiomon_windows_test name)
  add_test(NAME ${name} ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
endfunction()

# Each folder's test program is one CTest test, so GoogleTest's own skips inside it would pass
# unseen: cmake/run-gtest turns a run that skipped a case into a skipped test (77) naming it.
# The cases that cannot apply here are not run at all (the configure names each); those that
# need a console run on one (windows_platform_windows_on_console below), not in their folder's
# program.
set(RATIOMON_WINDOWS_LEFT_OUT)
set(RATIOMON_ON_CONSOLE_CASES "ConsoleRestoreTest.*" "ConsoleOutputFileTest.*")
if(RATIOMON_WINE)
  ratiomon_leave_out_cases(RATIOMON_WINDOWS_LEFT_OUT
    "wine does not enforce byte-range locks on reads"
    WindowsFileSystemTest.ALockedRegionIsPermissionDenied)
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE RATIOMON_USER_ID OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT RATIOMON_USER_ID STREQUAL "0")
  ratiomon_leave_out_cases(RATIOMON_WINDOWS_LEFT_OUT
    "the full disk is a tmpfs mounted for the tests, which needs root"
    WindowsFileSystemTest.AFullDisk)
endif()
function(ratiomon_windows_gtest name target)
  set(not_here ${RATIOMON_WINDOWS_LEFT_OUT} ${RATIOMON_ON_CONSOLE_CASES})
  ratiomon_gtest_filter(filter not_here)
  if(filter)
    set(filter --gtest_filter=${filter})
  endif()
  ratiomon_windows_test(${name}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/run-gtest ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:${target}> ${filter})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# A full file system for the Windows layer's full-disk test: a small tmpfs, filled, mounted in
# the build tree for the tests' time (as root; without root the test says it skipped).
set(RATIOMON_FULL_DISK ${CMAKE_BINARY_DIR}/full-disk)
add_test(NAME full_disk_mount COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/full-disk mount
                                         ${RATIOMON_FULL_DISK})
add_test(NAME full_disk_unmount COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/full-disk unmount
                                           ${RATIOMON_FULL_DISK})
set_tests_properties(full_disk_mount PROPERTIES FIXTURES_SETUP full_disk)
set_tests_properties(full_disk_unmount PROPERTIES FIXTURES_CLEANUP full_disk)

# The pure codecs and the implementations both systems share make one program, "platform", as
# they did when they shared one folder; the Windows layer's tests make another.
# The diagnosis is tested with the rest of the run.
set(RATIOMON_TEST_FOLDERS_platform platform/codecs platform/common)
set(RATIOMON_TEST_FOLDERS_run run run/diagnosis)
foreach(folder files night platform platform/windows report rules run runtime support undo)
  set(sources)
  if(DEFINED RATIOMON_TEST_FOLDERS_${folder})
    set(subfolders ${RATIOMON_TEST_FOLDERS_${folder}})
  else()
    set(subfolders ${folder})
  endif()
  foreach(subfolder ${subfolders})
    file(GLOB found CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} tests/${subfolder}/*_test.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(REMOVE_ITEM sources ${RATIOMON_POSIX_ONLY_TESTS} ${RATIOMON_CASE_NAME_TESTS})
  if(NOT sources)
    continue()
  endif()
  string(REPLACE "/" "_" name ${folder})
  add_executable(ratiomon_${name}_tests ${sources})
  target_link_libraries(ratiomon_${name}_tests PRIVATE ratiomon_test_support)
  add_dependencies(ratiomon_${name}_tests ratiomon ratiomon-preview ratiomon-nightly ratiomon-undo)
  ratiomon_windows_gtest(windows_${name} ratiomon_${name}_tests)
endforeach()
set_tests_properties(windows_platform_windows PROPERTIES FIXTURES_REQUIRED "wine_prefix;full_disk"
  ENVIRONMENT "RATIOMON_FULL_DISK=${RATIOMON_WINDOWS_ROOT}${RATIOMON_FULL_DISK}")
# The version resources are read back from the built programs (packaging/windows-version.cmake
# lists them); the listed paths are the build host's, which the root makes wine's.
target_link_libraries(ratiomon_platform_windows_tests PRIVATE version)
target_compile_definitions(ratiomon_platform_windows_tests PRIVATE
  RATIOMON_WINDOWS_ROOT="${RATIOMON_WINDOWS_ROOT}"
  RATIOMON_VERSION_RESOURCES="${RATIOMON_WINDOWS_ROOT}${RATIOMON_VERSION_RESOURCES}")

# The console's modes given back on every way out, and text read back from the console's cells,
# need a console: the Windows layer's tests again, those of them only, on a terminal of their
# own, where wine's console is on it. The terminal is tmux's: without it the test is not
# registered.
find_program(RATIOMON_TMUX tmux)
if(NOT CMAKE_CROSSCOMPILING)
  ratiomon_leave_out_cases(RATIOMON_WINDOWS_LEFT_OUT
    "needs wine's console on a terminal of tmux's, which the cross build gives it"
    ${RATIOMON_ON_CONSOLE_CASES})
elseif(NOT RATIOMON_TMUX)
  ratiomon_leave_out_cases(RATIOMON_WINDOWS_LEFT_OUT
    "needs a console, on a terminal of tmux's, and tmux is not installed"
    ${RATIOMON_ON_CONSOLE_CASES})
else()
  list(JOIN RATIOMON_ON_CONSOLE_CASES ":" on_console)
  ratiomon_windows_test(windows_platform_windows_on_console
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/run-on-console ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:ratiomon_platform_windows_tests> --gtest_filter=${on_console}
            --gtest_color=no)
  set_tests_properties(windows_platform_windows_on_console PROPERTIES SKIP_RETURN_CODE 77
    PASS_REGULAR_EXPRESSION "PASSED  ] 4 tests")
endif()

# The demo target runs the demo board to its end under wine.
ratiomon_windows_test(windows_demo_target
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target demo)
set_tests_properties(windows_demo_target PROPERTIES PASS_REGULAR_EXPRESSION "RECORD #:    20 OF 20")

# The Task Scheduler line of the ZIP's texts (README.txt and the manuals that give it) as
# written, and the nightly as it runs it: ratiomon-nightly.exe under wine's cmd,
# over a good night and a failed one.
set(RATIOMON_NIGHTLY_LEFT_OUT)
ratiomon_leave_out_cases(RATIOMON_NIGHTLY_LEFT_OUT
  "the recipes of the Debian package, and this build is for Windows" "NightlyRecipes.*"
  "MendRecipes.*")
if(NOT CMAKE_CROSSCOMPILING)
  ratiomon_leave_out_cases(RATIOMON_NIGHTLY_LEFT_OUT
    "runs the Task Scheduler's line under wine's cmd, in the cross build" "TaskSchedulerLine.*"
    "StartBatchLine.*")
elseif(NOT RATIOMON_PANDOC)
  ratiomon_leave_out_cases(RATIOMON_NIGHTLY_LEFT_OUT
    "runs the lines of the ZIP's README.txt, which pandoc makes, and pandoc is not installed"
    "TaskSchedulerLine.*" "StartBatchLine.*")
else()
  # The mend at boot as the ZIP's README.txt gives the line in the board's start batch file.
  ratiomon_windows_test(windows_start_batch_line
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/start-batch-line
            ${RATIOMON_GUIDE_TEXTS}/README.txt $<TARGET_FILE_DIR:ratiomon-undo>
            ${CMAKE_SOURCE_DIR}/demo ${CMAKE_BINARY_DIR}/start-batch-line
            env -u DISPLAY -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 WINEPREFIX=${RATIOMON_WINE_PREFIX}
            WINEDEBUG=-all ${RATIOMON_WINE})
  set_tests_properties(windows_start_batch_line PROPERTIES TIMEOUT 120
    PASS_REGULAR_EXPRESSION "the start batch line passed")
  ratiomon_windows_test(windows_nightly_task
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/task-scheduler-line
            ${RATIOMON_GUIDE_TEXTS}/README.txt,${CMAKE_BINARY_DIR}/zip-texts/ratiomon.txt,${CMAKE_BINARY_DIR}/zip-texts/ratiomon-nightly.txt
            $<TARGET_FILE:ratiomon-nightly>
            ${CMAKE_SOURCE_DIR}/demo ${CMAKE_BINARY_DIR}/nightly-task
            env -u DISPLAY -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 WINEPREFIX=${RATIOMON_WINE_PREFIX}
            WINEDEBUG=-all ${RATIOMON_WINE})
  set_tests_properties(windows_nightly_task PROPERTIES TIMEOUT 120
    PASS_REGULAR_EXPRESSION "the task's line passed")
endif()

# Whole runs: the Linux build's whole-run tests again, with ratiomon.exe and
# ratiomon-preview.exe under wine as the programs under test. Wine takes its code pages from
# LANG: C.UTF-8, which every Debian system has, gives the OEM code page 437 of an American DOS,
# which the tests of names with bytes above 127 expect, and UTF-8 names for the host's files
# (a locale the system lacks would leave wine unable to read them). The Linux build is made
# first (the README's commands make it in build/, where the windows preset looks for it).
set(RATIOMON_LINUX_BUILD "" CACHE PATH
  "A Linux build of this source tree whose whole-run tests are run against ratiomon.exe")
set(RATIOMON_LINUX_TESTS ${RATIOMON_LINUX_BUILD}/ratiomon_tests)
set(RATIOMON_WHOLE_RUN_SUITES
  CrossRunTest RatiomonBinaryTest RatiomonPreviewBinaryTest FaultTest TerminalRunTest
  TerminalKeysTest FirstNightTest ExitStatusTest NightlyTest DistinctNamesTest UndoBinaryTest)
if(NOT CMAKE_CROSSCOMPILING OR NOT RATIOMON_LINUX_BUILD)
  ratiomon_leave_out_tests(
    "whole runs, which a cross build given the Linux build (RATIOMON_LINUX_BUILD) runs under wine"
    ${RATIOMON_WHOLE_RUN_TESTS})
else()
  ratiomon_whole_run_tests(${RATIOMON_LINUX_TESTS} ${RATIOMON_WHOLE_RUN_TESTS})
  # Starts ratiomon.exe once the keys a test typed ahead are in the console's input buffer.
  add_executable(wait_for_keys tests/support/windows/wait_for_keys.cpp)
  target_link_libraries(wait_for_keys PRIVATE shell32)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/under-wine/ratiomon-after-keys
    CONTENT "#!/bin/sh\n# ratiomon.exe under wine, started once $1 key presses wait in the console.\nexec env -u DISPLAY -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 WINEPREFIX=${RATIOMON_WINE_PREFIX} WINEDEBUG=-all ${RATIOMON_WINE} $<TARGET_FILE:wait_for_keys> \"$1\" Z:$<TARGET_FILE:ratiomon>\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE)
  # A wine client that keeps the prefix's wine session up until its input ends: Debian's
  # wineserver shuts the session down the moment its last program ends, and the next start then
  # boots it anew (about 0.7 s against 0.05 s), racing the shutdown of the old one.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/under-wine/hold-session
    CONTENT "#!/bin/sh\n# Holds the wine session of the tests' prefix open until standard input ends.\nexec env -u DISPLAY WINEPREFIX=${RATIOMON_WINE_PREFIX} WINEDEBUG=-all ${RATIOMON_WINE} cmd.exe /c \"set /p hold=\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE)
  foreach(program ratiomon ratiomon-preview ratiomon-nightly ratiomon-undo)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/under-wine/${program}
      CONTENT "#!/bin/sh\n# ${program}.exe under wine, for the Linux build's whole-run tests.\nexec env -u DISPLAY -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 WINEPREFIX=${RATIOMON_WINE_PREFIX} WINEDEBUG=-all ${RATIOMON_WINE} $<TARGET_FILE:${program}> \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                       WORLD_EXECUTE)
  endforeach()
  # Whole runs that cannot apply to the Windows programs are not run (the configure names each).
  set(RATIOMON_WHOLE_RUNS_LEFT_OUT)
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT "the Windows program knows no POSIX signals"
    RatiomonBinaryTest.AStopEndsTheReadingOfAConfigurationThatTrickles
    ExitStatusTest.AStopEndsTheProcessByItsSignal)
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "the cut is preloaded into the Linux build's own programs only"
    RatiomonBinaryTest.AFileCutUnderARecordIsNotGrownAgain)
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "the pause at each sync is preloaded into the Linux build's own programs only"
    NightlyTest.ASecondNightIsRefusedAtEverySyncOfTheFirst
    NightlyTest.AStopAtEverySyncIsFiledAndEndsTheNightByItsSignal
    UndoBinaryTest.AnUndoKilledAtEverySyncIsFinishedByRunningItAgain)
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "nights by root and links planted by another user: Windows has no root, and wine takes a Linux symbolic link for the file it leads to"
    "NightlyRootTest.*")
  if(NOT RATIOMON_USER_ID STREQUAL "0")
    ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT "needs root to mount a loop device"
      NightlyTest.AFullLogsFolderEndsTheNightWith1AndLeavesNoFileCutShort)
  endif()
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "a FAT volume mounted by Linux, for the Linux programs: under wine a name in another case is wine's own"
    "DistinctNamesTest.OnAFatVolume*")
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "needs a pseudo-terminal, and wine's console is none"
    RatiomonPreviewBinaryTest.CauseLinesAreWrappedAtBlanksToTheTerminalsWidth)
  ratiomon_leave_out_cases(RATIOMON_WHOLE_RUNS_LEFT_OUT
    "the Windows program's advice for a UTF-16 file is Notepad's Save As, no command line"
    RatiomonPreviewBinaryTest.TheCommandTheUtf16CauseGivesMendsTheFile)
  foreach(suite ${RATIOMON_WHOLE_RUN_SUITES})
    ratiomon_gtest_filter(left_out RATIOMON_WHOLE_RUNS_LEFT_OUT ${suite})
    string(REGEX REPLACE "^-" "" left_out "${left_out}")
    ratiomon_windows_test(windows_whole_runs_${suite}
      COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/run-whole-runs ${RATIOMON_LINUX_TESTS}
              ${CMAKE_BINARY_DIR}/under-wine ${suite} windows "${left_out}")
    # Without the Linux build the test is skipped, not passed. The Linux test program waits for
    # programs under wine: its waits stretch by this build's factor.
    set_tests_properties(windows_whole_runs_${suite} PROPERTIES SKIP_RETURN_CODE 77
      ENVIRONMENT RATIOMON_TEST_SLOWDOWN=${RATIOMON_TEST_SLOWDOWN})
    # A whole suite in one test, every program start under wine.
    ratiomon_test_timeout(90 windows_whole_runs_${suite})
  endforeach()
endif()

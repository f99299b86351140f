# The cases of the POSIX builds' test program (ratiomon_tests) that cannot apply to this build
# or on this machine, which are not registered: the configure names each with the reason.
# Sets RATIOMON_CASES_FILTER, gtest_discover_tests' TEST_FILTER for the rest (or nothing).
set(RATIOMON_LEFT_OUT_CASES)
if(NOT CMAKE_CROSSCOMPILING)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES
    "compares this build's programs with another build's, in the other builds' whole runs"
    "CrossRunTest.*")
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES
    "Windows' read-only attribute; the Windows build's whole runs run it"
    RatiomonPreviewBinaryTest.AUserFileWithTheReadOnlyAttributeIsNamedSo)
endif()
if(CMAKE_CROSSCOMPILING_EMULATOR)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES
    "preloads faults into the built program, or starts it: not from under qemu-user"
    PosixFileSystemTest.ShortReadsAndWritesStillMoveWholeRecords
    PosixFileSystemTest.TheFolderIsSyncedAfterEachFileARunCreates
    PosixFileSystemTest.ARecordWriteThatTakesNothingIsADiskFull
    PosixFileSystemTest.ASyncThatFailsAfterTheWritesFailsTheRun
    PosixFileSystemTest.ALogTheFileSystemCannotLockIsWarnedOfAndWrittenAll
    PosixFileSystemTest.AUserFileWhoseFileSystemTurnsReadOnlyAfterTheWritesFailsTheRun)
endif()
# What a case needs of this machine, where it is missing (a developer's machine; CI installs
# the tools and runs as root).
find_program(RATIOMON_TMUX tmux)
if(NOT RATIOMON_TMUX)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES "tmux is not installed"
    "TerminalRunTest.*" "TerminalKeysTest.*"
    LocaleRunTest.TmuxShowsTheUtf8AndAsciiFormsCellForCell
    RatiomonPreviewBinaryTest.NamesShowAsTheScreensGlyphsOnATerminal)
endif()
if(NOT RATIOMON_PANDOC)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES
    "reads the release files' READMEs, which pandoc makes, and pandoc is not installed"
    ShippedDocumentsTest.TheReleaseReadmesAreTheGuideForEachHost
    InstallTest.TheReadmeIsTheGuideForLinux)
endif()
find_program(RATIOMON_GROFF groff)
if(NOT RATIOMON_GROFF)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES "groff is not installed" "ManualPageTest.*")
endif()
find_program(RATIOMON_DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(NOT RATIOMON_DPKG_PARSECHANGELOG)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES "dpkg-parsechangelog (dpkg-dev) is not installed"
    DebianChangelogTest.DpkgReadsEveryEntryOfTheGeneratedChangelog)
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE RATIOMON_USER_ID OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT RATIOMON_USER_ID STREQUAL "0")
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES "needs root to mount a loop device"
    PosixFileSystemTest.AUserFileWhoseFileSystemTurnsReadOnlyAfterTheWritesFailsTheRun
    NightlyTest.AFullLogsFolderEndsTheNightWith1AndLeavesNoFileCutShort)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES
    "runs the programs as root, and gives files to other users, which needs root"
    RootRunTest.* PlantedNamesTest.* NightlyRootTest.*)
endif()
# A FAT volume, mounted from an image through a loop device for the case aliases of a board on
# one: root, mkfs.vfat (dosfstools), loop devices and a kernel that mounts vfat, built in or as
# a module it loads. RATIOMON_NO_FAT_VOLUME says why not, for the whole runs too.
set(RATIOMON_NO_FAT_VOLUME "")
find_program(RATIOMON_MKFS_VFAT mkfs.vfat PATHS /usr/sbin /sbin)
set(RATIOMON_KERNEL_VFAT)
if(EXISTS /proc/filesystems)
  file(STRINGS /proc/filesystems RATIOMON_KERNEL_VFAT REGEX "[ \t]vfat$")
endif()
if(NOT RATIOMON_KERNEL_VFAT)
  execute_process(COMMAND uname -r OUTPUT_VARIABLE RATIOMON_KERNEL_RELEASE
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(GLOB RATIOMON_KERNEL_VFAT /lib/modules/${RATIOMON_KERNEL_RELEASE}/kernel/fs/fat/vfat.ko*)
endif()
if(NOT RATIOMON_USER_ID STREQUAL "0")
  set(RATIOMON_NO_FAT_VOLUME "needs root to mount a loop device")
elseif(NOT RATIOMON_MKFS_VFAT)
  set(RATIOMON_NO_FAT_VOLUME "mkfs.vfat (dosfstools) is not installed")
elseif(NOT EXISTS /dev/loop-control)
  set(RATIOMON_NO_FAT_VOLUME "this machine has no loop devices")
elseif(NOT RATIOMON_KERNEL_VFAT)
  set(RATIOMON_NO_FAT_VOLUME "this kernel cannot mount vfat")
endif()
# A cross build's own test program holds no whole runs; those of the builds that run them are
# left out in cmake/linux-cross-tests.cmake.
if(RATIOMON_NO_FAT_VOLUME AND NOT CMAKE_CROSSCOMPILING)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES "${RATIOMON_NO_FAT_VOLUME}"
    "DistinctNamesTest.OnAFatVolume*")
endif()
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <limits>
  static_assert(std::numeric_limits<long double>::digits == 64);
  int main() {}" RATIOMON_LONG_DOUBLE_IS_X87)
if(NOT RATIOMON_LONG_DOUBLE_IS_X87)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES
    "long double is not x86 extended precision on ${CMAKE_SYSTEM_PROCESSOR}"
    ParseNumberTest.AgreesWithExtendedPrecisionForExactPowers)
endif()
# The code page 437 table against the C library's own converters, where the C library the
# tests run with has them: a cross build's tests under qemu-user find the target's converter
# modules only where Debian's package of that architecture's C library is installed.
include(CheckCXXSourceRuns)
# The x86 cross builds' tests run on this kernel itself, without an emulator, and so does the
# check (CMake would not run it at all, and 3.25 crashes trying).
set(RATIOMON_RUNS_ITSELF OFF)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(RATIOMON_RUNS_ITSELF ON)
  set(CMAKE_CROSSCOMPILING_EMULATOR env)
endif()
check_cxx_source_runs("#include <iconv.h>
  int main() {
    const char* const sets[] = {\"CP437\", \"ISO-8859-1\", \"ISO-8859-15\"};
    for (const char* set : sets) {
      const iconv_t converter = iconv_open(\"UTF-8\", set);
      if (converter == reinterpret_cast<iconv_t>(-1)) return 1;
      iconv_close(converter);
    }
  }" RATIOMON_HAS_ICONV_CONVERTERS)
if(RATIOMON_RUNS_ITSELF)
  unset(CMAKE_CROSSCOMPILING_EMULATOR)
endif()
if(NOT RATIOMON_HAS_ICONV_CONVERTERS)
  ratiomon_leave_out_cases(RATIOMON_LEFT_OUT_CASES
    "the C library the tests run with has no CP437, ISO-8859-1 or ISO-8859-15 converter here"
    Cp437Test.LatinFormsHoldEveryGlyphTheirSetHas Cp437Test.HighHalfMatchesIconv)
endif()
ratiomon_gtest_filter(RATIOMON_CASES_FILTER RATIOMON_LEFT_OUT_CASES)
if(RATIOMON_CASES_FILTER)
  set(RATIOMON_CASES_FILTER TEST_FILTER "${RATIOMON_CASES_FILTER}")
endif()

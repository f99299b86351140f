# Cross build for another Linux host with Debian's cross compilers (g++-TRIPLET) and the
# target's libraries in /usr/TRIPLET. RATIOMON_TARGET is the GNU triplet (the presets set it).
# Programs and tests of a foreign architecture run under qemu-user with those libraries;
# 32-bit and 64-bit x86 ones on this machine's kernel itself (qemu-i386 hangs at the first
# thread of a dynamically linked program, and a real kernel is what the large-file tests want).
set(RATIOMON_TARGET "" CACHE STRING "GNU triplet of the target (aarch64-linux-gnu, ...)")
if(NOT RATIOMON_TARGET)
  message(FATAL_ERROR "Set RATIOMON_TARGET to the target's GNU triplet, or use a linux-* preset")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RATIOMON_TARGET)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${RATIOMON_TARGET}")
set(CMAKE_C_COMPILER ${RATIOMON_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${RATIOMON_TARGET}-g++)

# The emulator: qemu-user for the target's processor, told where the target's loader and
# libraries are. The library path is given too: the loader would otherwise take the build
# machine's ld.so.cache, which lists the target's libraries of Debian's multiarch packages
# (installed for dpkg-shlibdeps) beside the cross ones, and a loader of one with the C library
# of the other hangs at the program's first thread.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|s390x)$")
  set(RATIOMON_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  set(RATIOMON_QEMU qemu-arm-static)
endif()
if(RATIOMON_QEMU)
  find_program(RATIOMON_QEMU_PROGRAM ${RATIOMON_QEMU})
  if(RATIOMON_QEMU_PROGRAM)
    # armel is the build for the first Raspberry Pis: its tests run on their ARMv6 processor
    # (the ARM1176), so an instruction that processor lacks fails here, not on a sysop's Pi.
    set(RATIOMON_QEMU_CPU)
    if(RATIOMON_TARGET STREQUAL "arm-linux-gnueabi")
      set(RATIOMON_QEMU_CPU -cpu arm1176)
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RATIOMON_QEMU_PROGRAM} ${RATIOMON_QEMU_CPU} -L /usr/${RATIOMON_TARGET}
      -E LD_LIBRARY_PATH=/usr/${RATIOMON_TARGET}/lib)
  endif()
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${RATIOMON_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

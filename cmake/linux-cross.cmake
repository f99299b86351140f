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

# The emulator: qemu-user for the target's processor. A dynamically linked program is started
# through the target's own loader, named as the program qemu runs and told where the target's
# libraries are, rather than by qemu's -L: -L lends every absolute name that also stands in the
# target's library folder to that folder, "/" itself included, so a program under it would see
# /usr/TRIPLET as its root folder, and the root-run checks, which walk the folders from "/"
# down, would judge the wrong folders. The library path is given too: the loader would
# otherwise take the build machine's ld.so.cache, which lists the target's libraries of
# Debian's multiarch packages (installed for dpkg-shlibdeps) beside the cross ones, and a
# loader of one with the C library of the other hangs at the program's first thread.
# A statically linked program (the release's) needs no loader: RATIOMON_STATIC_EMULATOR.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|s390x)$")
  set(RATIOMON_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  set(RATIOMON_QEMU qemu-arm-static)
endif()
set(RATIOMON_LOADERS
  aarch64-linux-gnu ld-linux-aarch64.so.1
  arm-linux-gnueabihf ld-linux-armhf.so.3
  arm-linux-gnueabi ld-linux.so.3
  s390x-linux-gnu ld64.so.1)
if(RATIOMON_QEMU)
  find_program(RATIOMON_QEMU_PROGRAM ${RATIOMON_QEMU})
  list(FIND RATIOMON_LOADERS ${RATIOMON_TARGET} index)
  if(RATIOMON_QEMU_PROGRAM AND index GREATER_EQUAL 0)
    math(EXPR index "${index} + 1")
    list(GET RATIOMON_LOADERS ${index} loader)
    # armel is the build for the first Raspberry Pis: its tests run on their ARMv6 processor
    # (the ARM1176), so an instruction that processor lacks fails here, not on a sysop's Pi.
    set(RATIOMON_QEMU_CPU)
    if(RATIOMON_TARGET STREQUAL "arm-linux-gnueabi")
      set(RATIOMON_QEMU_CPU -cpu arm1176)
    endif()
    set(RATIOMON_STATIC_EMULATOR ${RATIOMON_QEMU_PROGRAM} ${RATIOMON_QEMU_CPU})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RATIOMON_STATIC_EMULATOR}
      /usr/${RATIOMON_TARGET}/lib/${loader} --library-path /usr/${RATIOMON_TARGET}/lib)
  endif()
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${RATIOMON_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

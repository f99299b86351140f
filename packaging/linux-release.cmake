# The release files of a Linux build, made by `cmake --build <build> --target package`:
#
# - ratiomon-VERSION-linux-ARCH.tar.gz (RATIOMON_RELEASE, which the linux-* presets set): the
#   three programs statically linked, so that they run on any distribution whatever its C library,
#   with the manual pages, README, LICENSE, CHANGELOG.md and the demo board, in a folder of the
#   same name;
# - the Debian package of the dynamically linked programs, on the architectures Debian has a
#   package of ours for: amd64, arm64, armhf and i386.
#
# The programs are built twice from one core: dynamically for the package and the tests, and
# statically into static/ for the tarball.
option(RATIOMON_RELEASE "Also build the static programs and make the release tarball" OFF)

# The names Debian and the tarballs give the target. Debian's armel (ARMv5TE) runs on the
# first Raspberry Pis, which call themselves armv6l; it gets a tarball only.
set(RATIOMON_DEB_ARCHITECTURE "")
set(RATIOMON_RELEASE_ARCH ${CMAKE_SYSTEM_PROCESSOR})
if(CMAKE_CROSSCOMPILING)
  if(RATIOMON_TARGET STREQUAL "x86_64-linux-gnu")
    set(RATIOMON_DEB_ARCHITECTURE amd64)
  elseif(RATIOMON_TARGET STREQUAL "aarch64-linux-gnu")
    set(RATIOMON_DEB_ARCHITECTURE arm64)
  elseif(RATIOMON_TARGET STREQUAL "arm-linux-gnueabihf")
    set(RATIOMON_DEB_ARCHITECTURE armhf)
    set(RATIOMON_RELEASE_ARCH armhf)
  elseif(RATIOMON_TARGET STREQUAL "arm-linux-gnueabi")
    set(RATIOMON_RELEASE_ARCH armel)
  elseif(RATIOMON_TARGET STREQUAL "i686-linux-gnu")
    set(RATIOMON_DEB_ARCHITECTURE i386)
  endif()
else()
  # A native build packages for the build machine, as dpkg names it.
  find_program(RATIOMON_DPKG dpkg)
  if(RATIOMON_DPKG)
    execute_process(COMMAND ${RATIOMON_DPKG} --print-architecture
      OUTPUT_VARIABLE RATIOMON_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()

# The armhf package refuses to install on an ARMv6 processor (packaging/debian/preinst-armhf.in).
# Every build makes the script and tests its decision; only the armhf package carries it.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/debian-armhf)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/preinst-armhf.in
  ${CMAKE_BINARY_DIR}/debian-armhf/preinst @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)
if(RATIOMON_DEB_ARCHITECTURE STREQUAL "armhf")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian-armhf/preinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
if(RATIOMON_TESTS)
  add_test(NAME armhf_preinst_decisions
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/preinst-decisions ${CMAKE_BINARY_DIR}/debian-armhf/preinst)
  set_tests_properties(armhf_preinst_decisions PROPERTIES TIMEOUT 30
    PASS_REGULAR_EXPRESSION "preinst decides as it should")
endif()

set(CPACK_GENERATOR "")
if(RATIOMON_DEB_ARCHITECTURE)
  list(APPEND CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${RATIOMON_DEB_ARCHITECTURE})
  # dpkg-shlibdeps reads the target's libraries (libc6 and libstdc++6 of that architecture,
  # installed beside the build machine's) with the target's objdump: it takes both from
  # DEB_HOST_ARCH, which cpack hands on to it from the project's CPack settings.
  if(CMAKE_CROSSCOMPILING)
    set(RATIOMON_CPACK_SETTINGS ${CMAKE_BINARY_DIR}/cpack-settings.cmake)
    file(WRITE ${RATIOMON_CPACK_SETTINGS}
      "set(ENV{DEB_HOST_ARCH} ${RATIOMON_DEB_ARCHITECTURE})\n")
    set(CPACK_PROJECT_CONFIG_FILE ${RATIOMON_CPACK_SETTINGS})
  endif()
endif()

if(RATIOMON_RELEASE)
  set(RATIOMON_STATIC_DIR ${CMAKE_BINARY_DIR}/static)
  foreach(program ratiomon ratiomon-preview ratiomon-nightly ratiomon-undo)
    if(program STREQUAL "ratiomon")
      set(main src/main.cpp)
    elseif(program STREQUAL "ratiomon-preview")
      set(main src/preview_main.cpp)
    elseif(program STREQUAL "ratiomon-undo")
      set(main src/undo_main.cpp)
    else()
      set(main src/nightly_main.cpp)
    endif()
    add_executable(${program}-static ${main})
    target_link_libraries(${program}-static PRIVATE ratiomon_core)
    target_link_options(${program}-static PRIVATE -static)
    set_target_properties(${program}-static PROPERTIES OUTPUT_NAME ${program}
      RUNTIME_OUTPUT_DIRECTORY ${RATIOMON_STATIC_DIR})
  endforeach()

  # The tarball is made by cpack's External generator, which runs make-tarball.cmake; the
  # description it writes beside it (a .json file) is cpack's, not a release file.
  set(RATIOMON_RELEASE_NAME ratiomon-${PROJECT_VERSION}-linux-${RATIOMON_RELEASE_ARCH})
  list(APPEND CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_SOURCE_DIR}/packaging/make-tarball.cmake)
  set(CPACK_RATIOMON_RELEASE_NAME ${RATIOMON_RELEASE_NAME})
  set(CPACK_RATIOMON_SOURCE_DIR ${CMAKE_SOURCE_DIR})
  set(CPACK_RATIOMON_BINARY_DIR ${CMAKE_BINARY_DIR})
  set(CPACK_RATIOMON_PROGRAMS ${RATIOMON_STATIC_DIR}/ratiomon
    ${RATIOMON_STATIC_DIR}/ratiomon-preview ${RATIOMON_STATIC_DIR}/ratiomon-nightly
    ${RATIOMON_STATIC_DIR}/ratiomon-undo)
  set(CPACK_RATIOMON_CMAKE ${CMAKE_COMMAND})
  set(CPACK_RATIOMON_STRIP ${CMAKE_STRIP})

  # The static programs in an empty root, foreign ones with their emulator beside them. chroot
  # needs root: without it the test is not registered.
  execute_process(COMMAND id -u OUTPUT_VARIABLE RATIOMON_USER_ID OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(RATIOMON_TESTS AND NOT RATIOMON_USER_ID STREQUAL "0")
    message(STATUS "Not registered here: static_programs_in_an_empty_root: an empty root needs "
                   "chroot, which needs root")
  elseif(RATIOMON_TESTS)
    add_test(NAME static_programs_in_an_empty_root
      COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/empty-root-run ${RATIOMON_STATIC_DIR}
              ${CMAKE_SOURCE_DIR}/demo ${RATIOMON_QEMU_PROGRAM})
    # 77 (skipped) still, should root be gone when it runs.
    set_tests_properties(static_programs_in_an_empty_root PROPERTIES SKIP_RETURN_CODE 77
      PASS_REGULAR_EXPRESSION "both static programs ran in an empty root")
  endif()
endif()

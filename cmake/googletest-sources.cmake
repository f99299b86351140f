# GoogleTest built from its sources, as Debian's googletest package installs them: a cross build
# cannot use the build machine's compiled libgtest.
set(RATIOMON_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest sources to build for the cross build (Debian: the googletest package)")
if(NOT EXISTS ${RATIOMON_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${RATIOMON_GTEST_SOURCE_DIR}: install Debian's "
                      "googletest package or set RATIOMON_GTEST_SOURCE_DIR")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${RATIOMON_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

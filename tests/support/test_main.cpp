// The main of every test program: GoogleTest's own, with one addition. With RATIOMON_LIST_CASES
// set in its environment the program lists the cases its filter selects, as --gtest_list_tests
// does, and runs none. The check that every case is run or left out by name
// (cmake/check-test-cases.cmake) starts each CTest test that way, through whatever scripts and
// emulators start the program, and so learns which cases the test would run.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* const listing = std::getenv("RATIOMON_LIST_CASES");
  if (listing != nullptr && *listing != '\0') {
    GTEST_FLAG_SET(list_tests, true);
  }
  return RUN_ALL_TESTS();
}

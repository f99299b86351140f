#include "run/preview_run.h"

// Prints the log that ratiomon would write now, and changes nothing. Takes no arguments but
// --help and --version.
int main(int argc, char* argv[]) {
  return ratiomon::previewOnSystem(argc, argv);
}

#include "run/preview_run.h"

// Prints the log that ratiomon would write now, and changes nothing. Takes no arguments.
int main(int argc, char*[]) {
  return ratiomon::previewOnSystem(argc);
}

#include "platform/contracts/stop_signals.h"
#include "run/preview_run.h"

// Prints the log that ratiomon would write now, and changes nothing. Takes no arguments but
// --help and --version.
int main(int argc, char* argv[]) {
  // First of all: a stop from here on waits until the preview can say what it cut short.
  ratiomon::holdStopSignals();
  return ratiomon::previewOnSystem(argc, argv);
}

#include "platform/contracts/stop_signals.h"
#include "run/system_run.h"

// Everything a run needs comes from RATIOMON.CFG. The command line is read only for --help and
// --version; any other argument is refused, so that a mistyped option never starts a run.
int main(int argc, char* argv[]) {
  // First of all: a stop from here on waits for the session's handler.
  ratiomon::holdStopSignals();
  return ratiomon::runOnSystem(argc, argv);
}

#include "platform/contracts/stop_signals.h"
#include "run/system_run.h"

// The command line is not read: everything a run needs comes from RATIOMON.CFG. Any argument
// is refused, so that a `ratiomon --help` never starts a run.
int main(int argc, char*[]) {
  // First of all: a stop from here on waits for the session's handler.
  ratiomon::holdStopSignals();
  return ratiomon::runOnSystem(argc);
}

#include "platform/contracts/stop_signals.h"
#include "undo/undo_run.h"

// Takes a night of ratiomon back, from its journal, in the folder that holds RATIOMON.CFG.
int main(int argc, char* argv[]) {
  // First of all: a stop from here on waits for the undo's handlers.
  ratiomon::holdStopSignals();
  return ratiomon::undoOnSystem(argc, argv);
}

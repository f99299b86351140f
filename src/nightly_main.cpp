#include "night/night_run.h"
#include "platform/contracts/stop_signals.h"

// One night of ratiomon over the board in the folder it is given, for a schedule.
int main(int argc, char* argv[]) {
  // First of all: a stop from here on waits for the night's handlers.
  ratiomon::holdStopSignals();
  return ratiomon::nightlyOnSystem(argc, argv);
}

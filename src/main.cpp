#include "run/system_run.h"

// The command line is not read: everything a run needs comes from RATIOMON.CFG.
int main() {
  return ratiomon::runOnSystem();
}

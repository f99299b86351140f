#pragma once

#include "run/diagnosis/run_diagnosis.h"

namespace ratiomon {

// Fills in what a failed run's advice needs from the system it ran on and the run itself does
// not learn: the folder it ran in and a file there of almost the configuration's name when the
// configuration was not found, and whether a user file that could not be opened for writing
// carries the read-only attribute. Asks without opening anything.
void gatherAdviceFacts(RunDiagnosis& diagnosis);

}  // namespace ratiomon

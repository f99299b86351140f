#pragma once

#include "run/diagnosis/run_diagnosis.h"

namespace ratiomon {

// Fills in what a run's advice needs from the system it ran on and the run itself does not
// learn: the folder it ran in and a file there of almost the configuration's name when the
// configuration was not found; whether a user file that could not be opened for writing
// carries the read-only attribute; a drive a path names that the system lacks; a file whose
// name differs only in case beside a configuration or user file that was missing or empty;
// which other user owns a log it was refused. Asks without opening anything but a folder's list
// of names.
void gatherAdviceFacts(RunDiagnosis& diagnosis);

}  // namespace ratiomon

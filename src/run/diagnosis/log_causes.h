#pragma once

#include <string>

#include "run/diagnosis/run_diagnosis.h"

// What a sysop is told about RATIOMON.LOG: why it could not be created, replaced or written.
namespace ratiomon::causes {

// The cause of a failed step on the log; empty for a step that is not the log's.
std::string logCause(const RunDiagnosis::Fault& fault);

}  // namespace ratiomon::causes

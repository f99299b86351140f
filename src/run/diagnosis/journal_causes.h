#pragma once

#include <string>

#include "run/diagnosis/cause_text.h"
#include "run/diagnosis/run_diagnosis.h"

// What a sysop is told about RATIOMON.JNL, the journal a run writes ahead of its changes: why
// it could not be created or written, and what that left.
namespace ratiomon::causes {

// The cause of a failed step on the journal; empty for a step that is not the journal's.
std::string journalCause(const RunDiagnosis::Fault& fault);

}  // namespace ratiomon::causes

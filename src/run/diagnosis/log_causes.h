#pragma once

#include <string>
#include <vector>

#include "run/diagnosis/cause_text.h"
#include "run/diagnosis/run_diagnosis.h"

// What a sysop is told about RATIOMON.LOG: why it could not be created, locked, kept, replaced
// or written, and what a run did about a log it could not lock or found unfinished.
namespace ratiomon::causes {

// The cause of a failed step on the log; empty for a step that is not the log's. A log this
// user was refused is named with its owner, when that is another user; a log another run holds
// is told as a run or a preview meets it.
std::string logCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                     CauseText::Teller teller);

}  // namespace ratiomon::causes

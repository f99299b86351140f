#pragma once

#include <string>

#include "run/diagnosis/cause_text.h"
#include "run/diagnosis/run_diagnosis.h"

// What a sysop is told about the journals: RATIOMON.JNL, written ahead of a run's changes, and
// the mend of one that a cut left unfinished. Why a journal could not be created, written,
// ended, mended or kept, and what was done with the records an unfinished one named.
namespace ratiomon::causes {

// The cause of a failed step on a journal; empty for a step that is not a journal's.
std::string journalCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                         CauseText::Teller teller);

}  // namespace ratiomon::causes

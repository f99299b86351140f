#pragma once

#include <string>

#include "run/diagnosis/cause_text.h"
#include "run/diagnosis/run_diagnosis.h"

// What a sysop is told about a run that refused to go on before it changed anything, to keep
// the board's files and root's apart: a run by root where another user could have planted a
// name it takes, and one file opened under two names.
namespace ratiomon::causes {

// The cause of a refusal of a run by root (diagnosis.untrusted), with the command that runs
// it as the place's owner.
std::string untrustedCause(const RunDiagnosis& diagnosis, CauseText::Teller teller);

// The cause of one file under two names (diagnosis.clash).
std::string clashCause(const RunDiagnosis& diagnosis, CauseText::Teller teller);

}  // namespace ratiomon::causes

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/contracts/host_conventions.h"
#include "run/diagnosis/cause_text.h"
#include "run/diagnosis/run_diagnosis.h"

// What a sysop is told about the board's user file: why it could not be opened, read, written
// back or made durable, and what looks wrong in its length.
namespace ratiomon::causes {

// The user file could not be opened for reading and writing.
std::string userFileOpenCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                              CauseText::Teller teller, const HostConventions& host);

// A step of the walk on the user file failed: counting its users, reading a record, writing
// one back, making the records durable. Empty for any other step.
std::string userFileCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault);

// A user file that was missing (and so created empty), is empty or is not a whole number of
// records long, as the one who tells it sees it: a run that did it, or a preview.
void userFileWarnings(const RunDiagnosis& diagnosis, const HostConventions& host,
                      std::int64_t length, CauseText::Teller teller,
                      std::vector<std::string>& warnings);

}  // namespace ratiomon::causes

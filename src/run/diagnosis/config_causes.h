#pragma once

#include <string>
#include <vector>

#include "files/leech_settings.h"
#include "platform/contracts/host_conventions.h"
#include "run/diagnosis/run_diagnosis.h"

// What a sysop is told about RATIOMON.CFG: why it could not be opened or read, which of its
// settings looks like a mistake and what a run does because of it, and a level that no record
// can hold.
namespace ratiomon::causes {

// RATIOMON.CFG could not be opened: the system's reason and where to look for it, or the file
// of its name in another case that stands there.
std::string configOpenCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault);

// A line of RATIOMON.CFG could not be taken, or the file is UTF-16 text.
std::string configCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                        const HostConventions& host);

// A record a rule changed could not take the level it was given.
std::string levelCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault);

// Number lines that hold no digit or a thousands separator.
void numberLineWarnings(const RunDiagnosis& diagnosis, std::vector<std::string>& warnings);

// A UTF-8 byte order mark at the start of the file, which a run skips: a note.
void markNote(const RunDiagnosis& diagnosis, std::vector<std::string>& notes);

// Levels in an order that defeats the rules.
void orderWarnings(const LeechSettings& settings, std::vector<std::string>& warnings);

// A leech or restore level that no record's 16-bit field can hold.
void levelWarnings(const RunDiagnosis& diagnosis, std::vector<std::string>& warnings);

}  // namespace ratiomon::causes

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/journal_file.h"
#include "files/settings_trace.h"
#include "report/run_log.h"
#include "run/checker_run.h"
#include "run/diagnosis/run_diagnosis.h"

// The words every cause is made of: the files' names, the settings' names, and the one way of
// showing a text from a file, a number, a line of the configuration or the user file. Shared by
// the cause texts of each subject, so that a sysop reads one phrase for one thing.
namespace ratiomon::causes {

inline constexpr std::string_view kConfig = CheckerRun::kConfigFileName;
inline constexpr std::string_view kLog = RunLog::kFileName;
inline constexpr std::string_view kJournal = JournalFile::kRunFileName;
inline constexpr std::string_view kSettingNames[SettingsTrace::kLines] = {
    "the user file's path", "the leech note",    "the download threshold",
    "the leech level",      "the restore level", "the exempt level"};
inline constexpr int kLeechLevelLine = 4;
inline constexpr int kRestoreLevelLine = 5;

// A text from a file in double quotes, safe to show on a terminal: every byte outside printable
// ASCII (and the double quote) as \xNN, cut after 60 bytes. `keepHigh` keeps the bytes above
// 127 as they are, for a console that shows each as its OEM glyph.
std::string shown(std::string_view text, bool keepHigh = false);

// A number as the log writes it, without the blank that stands for a plus sign.
std::string number(float value);

// "line 3 of RATIOMON.CFG (the download threshold)".
std::string configLine(int line);

// "the user file "..." (line 1 of RATIOMON.CFG)".
std::string userFile(const RunDiagnosis& diagnosis);

// The words for what the system said, or the failure's own text when it said nothing.
std::string why(const RunDiagnosis::Fault& fault);

// Whether the reason is the program's own words about the file ("it is a symbolic link ...",
// "it has 2 names ..."), a refusal of its own rather than the system's.
bool ownReason(const RunDiagnosis::Fault& fault);

// "a blank", "3 blanks", "a period", "2 periods".
std::string counted(std::size_t count, std::string_view one, std::string_view many);

}  // namespace ratiomon::causes

#include "run/diagnosis/config_causes.h"

#include <cstddef>
#include <string_view>
#include <tuple>

#include "files/config_line_reader.h"
#include "files/parse_number.h"
#include "run/diagnosis/cause_words.h"
#include "run/diagnosis/host_hints.h"
#include "runtime/arithmetic.h"

namespace ratiomon::causes {

namespace {

constexpr std::string_view kSixLines =
    "it needs six lines: the user file's path, the leech note and four numbers";

// Where to look for a configuration that could not be found: the folder the run was in, and a
// file of almost its name, such as the one Notepad saves when the name is typed without
// double quotes and the type is left at "Text Documents (*.txt)".
std::string missingConfigHint(const RunDiagnosis& diagnosis) {
  if (diagnosis.fault->kind != FailureKind::fileNotFound) {
    return {};
  }
  const std::string config(kConfig);
  if (!diagnosis.configOtherCase.empty()) {
    return "; the current folder" +
           (diagnosis.folder.empty() ? std::string() : ", " + shown(diagnosis.folder) + ",") +
           " holds " + shown(diagnosis.configOtherCase) +
           ", a name that differs only in case, which this system takes as another file: rename "
           "it to " +
           config;
  }
  if (!diagnosis.configLookalike.empty()) {
    return "; the current folder" +
           (diagnosis.folder.empty() ? std::string() : ", " + shown(diagnosis.folder) + ",") +
           " holds " + shown(diagnosis.configLookalike) +
           " instead, the name Notepad gives a file it saves as a text document: rename it to " +
           config;
  }
  return "; run it in the folder that holds " + config +
         (diagnosis.folder.empty() ? std::string()
                                   : " (the current folder was " + shown(diagnosis.folder) + ")");
}

// What a number line's value does to the run, for a warning that it may not be the one meant.
std::string effect(int line, float value) {
  const std::string text = number(value);
  switch (line) {
    case 3:
      if (value == 0) {
        return "so every user below the exempt level who never uploaded is a leech";
      }
      if (value < 0) {
        return "so the leech rule is off and no user is demoted";
      }
      return "so a user below the exempt level who never uploaded is a leech once the download "
             "count reaches " +
             text;
    case 4:
      return "so a leech is put down to security " + text;
    case 5:
      return "so a user below security " + text + " who has uploaded is raised to it";
    default:
      return "so users at security " + text + " or above are never touched";
  }
}

}  // namespace

std::string configOpenCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault) {
  return std::string(kConfig) + " cannot be opened: " + why(fault) + missingConfigHint(diagnosis);
}

std::string configCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault,
                        const HostConventions& host) {
  const SettingsTrace& trace = diagnosis.config;
  if (fault.reason == kUtf16Text) {
    return std::string(kConfig) + " is UTF-16 text, which a run cannot read: it starts with " +
           markWords(trace.mark) + "; " + std::string(host.utf16HowTo);
  }
  const int line = trace.taken + 1;
  // A line feed alone does not end a line, so a file with Unix line ends reads as a few long
  // lines and ends too early: that, not the line where it ended, is what to mend.
  for (int read = 1; read <= line && read <= SettingsTrace::kLines; ++read) {
    if (trace.lines[static_cast<std::size_t>(read - 1)].find('\n') != std::string::npos) {
      return std::string(kConfig) + " has Unix line ends: line " + std::to_string(read) +
             " ends in a line feed alone, which does not end a line, so it runs on into the "
             "lines after it; " +
             crLf(host);
    }
  }
  // A failure while loading always leaves a line to go: line is at most the last.
  const std::string& text = trace.lines[static_cast<std::size_t>(line - 1)];
  switch (fault.kind) {
    case FailureKind::inputPastEnd:
      return std::string(kConfig) +
             (line == 1 ? " is empty" : " ends after line " + std::to_string(line - 1)) + ": " +
             std::string(kSixLines);
    case FailureKind::lineTooLong:
      if (fault.reason == kOnlyNulBytes) {
        return configLine(line) + " holds only NUL bytes, more than " +
               std::to_string(kLongestConfigLine) +
               " of them without a line end: " + std::string(kConfig) + " is no text file (" +
               std::string(host.zeroSource) + ")";
      }
      return configLine(line) + " is longer than " + std::to_string(kLongestConfigLine) +
             " bytes; if the file has Unix line ends " + crLf(host);
    case FailureKind::overflow:
      if (text.find('%') != std::string::npos) {
        return configLine(line) + ", " + shown(text) +
               ", holds a number outside the range -32768 to 32767 that its % suffix asks for";
      }
      return configLine(line) + ", " + shown(text) +
             ", holds a number too large for a setting (at most about 3.4E+38, or 32 bits "
             "after &H or &O)";
    case FailureKind::typeMismatch:
      return configLine(line) + ", " + shown(text) +
             ", has a % or & suffix, which asks for a whole number, behind a number with a "
             "point or an exponent; leave the suffix out";
    default:
      return std::string(failureText(fault.kind)) + " in " + configLine(line);
  }
}

// The leech level is stored by both rules, so it is the one to blame when neither fits.
std::string levelCause(const RunDiagnosis& diagnosis, const RunDiagnosis::Fault& fault) {
  const LeechSettings& settings = diagnosis.settings;
  const bool leech = !fitsInt16(settings.leechLevel);
  if (!leech && fitsInt16(settings.restoreLevel)) {
    return std::string(failureText(fault.kind)) + " while writing record " +
           number(diagnosis.recordNumber) + " back";
  }
  const int line = leech ? kLeechLevelLine : kRestoreLevelLine;
  return std::string(kSettingNames[line - 1]) + " " +
         number(leech ? settings.leechLevel : settings.restoreLevel) + " (line " +
         std::to_string(line) + " of " + std::string(kConfig) +
         ") does not fit a record's 16-bit security fields (-32768 to 32767); record " +
         number(diagnosis.recordNumber) + " was the first a rule changed";
}

void numberLineWarnings(const RunDiagnosis& diagnosis, std::vector<std::string>& warnings) {
  const float values[] = {diagnosis.settings.minDownloads, diagnosis.settings.leechLevel,
                          diagnosis.settings.restoreLevel, diagnosis.settings.exemptLevel};
  for (int line = 3; line <= diagnosis.config.taken; ++line) {
    const std::string& text = diagnosis.config.lines[static_cast<std::size_t>(line - 1)];
    // The line was converted once already, so this reading cannot fail.
    const NumberReading reading = readNumber(text);
    if (!reading.anyDigit) {
      const bool blank = text.find_first_not_of(" \t") == std::string::npos;
      warnings.push_back(configLine(line) +
                         (text.empty() ? " is empty"
                          : blank      ? " holds nothing but blanks"
                                       : ", " + shown(text) + ", holds no number") +
                         ": it reads as 0, " + effect(line, 0));
      continue;
    }
    const std::size_t end = reading.end;
    if (end + 1 < text.size() && (text[end] == ',' || text[end] == '.') && text[end + 1] >= '0' &&
        text[end + 1] <= '9') {
      const float value = values[line - 3];
      warnings.push_back(configLine(line) + ", " + shown(text) + ", reads as " + number(value) +
                         " (a number ends at a comma or a second point), " + effect(line, value) +
                         ": write it without a thousands separator");
    }
  }
}

// A run skips the mark, so nothing goes wrong; but the file is read alike by every version
// of ratiomon, and by the board's own tools, only without it.
void markNote(const RunDiagnosis& diagnosis, std::vector<std::string>& notes) {
  if (diagnosis.config.mark != SettingsTrace::Mark::utf8) {
    return;
  }
  notes.push_back(std::string(kConfig) + " starts with " + markWords(SettingsTrace::Mark::utf8) +
                  ": a run skips it, but an older ratiomon may read it as part of the "
                  "user file's path; save the file with the encoding \"ANSI\" or "
                  "\"UTF-8\"");
}

void orderWarnings(const LeechSettings& settings, std::vector<std::string>& warnings) {
  const std::string leech = "the leech level (" + number(settings.leechLevel) + ")";
  const std::string restore = "the restore level (" + number(settings.restoreLevel) + ")";
  const std::string exempt = "the exempt level (" + number(settings.exemptLevel) + ")";
  if (settings.restoreLevel <= settings.leechLevel) {
    warnings.push_back(restore + " is at or below " + leech +
                       ", so a leech who uploads is never restored");
  }
  if (settings.exemptLevel <= settings.leechLevel) {
    warnings.push_back(exempt + " is at or below " + leech +
                       ", so a demoted leech is exempt and no later run restores it");
  } else if (settings.exemptLevel <= settings.restoreLevel) {
    warnings.push_back(exempt + " is at or below " + restore +
                       ", so a restored user is exempt and no later run demotes it again");
  }
}

void levelWarnings(const RunDiagnosis& diagnosis, std::vector<std::string>& warnings) {
  // When a record has already failed on it, the cause says so.
  if (diagnosis.fault && diagnosis.fault->step == RunStep::writeBack &&
      diagnosis.fault->kind == FailureKind::overflow) {
    return;
  }
  // Both rules store the leech level (the unleech rule as the expire security); only the
  // unleech rule stores the restore level.
  const std::tuple<int, float, std::string_view> levels[] = {
      {kLeechLevelLine, diagnosis.settings.leechLevel, "the first record a rule changes"},
      {kRestoreLevelLine, diagnosis.settings.restoreLevel, "the first user a rule restores"}};
  for (const auto& [line, level, first] : levels) {
    if (!fitsInt16(level)) {
      warnings.push_back(configLine(line) + ", " + number(level) +
                         ", does not fit a record's 16-bit security fields (-32768 to 32767): " +
                         std::string(first) + " will stop the run");
    }
  }
}

}  // namespace ratiomon::causes

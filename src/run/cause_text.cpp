#include "run/cause_text.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "files/config_line_reader.h"
#include "files/parse_number.h"
#include "files/record_layout.h"
#include "files/user_file.h"
#include "platform/screen_frame.h"
#include "report/number_text.h"
#include "report/run_log.h"
#include "run/checker_run.h"
#include "runtime/arithmetic.h"

namespace ratiomon {

namespace {

using Fault = RunDiagnosis::Fault;

constexpr std::string_view kConfig = CheckerRun::kConfigFileName;
constexpr std::string_view kLog = RunLog::kFileName;
constexpr std::size_t kLongestShown = 60;
constexpr std::string_view kSixLines =
    "it needs six lines: the user file's path, the leech note and four numbers";

// How to mend line ends on the system the run was on.
std::string crLf(const RunDiagnosis& diagnosis) {
  return "end every line with CR LF, for example " + std::string(diagnosis.host.crLfHowTo);
}

constexpr std::string_view kSettingNames[SettingsTrace::kLines] = {
    "the user file's path", "the leech note",    "the download threshold",
    "the leech level",      "the restore level", "the exempt level"};
constexpr int kLeechLevelLine = 4;
constexpr int kRestoreLevelLine = 5;

// A text from a file in double quotes, safe to show on a terminal.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at == kLongestShown) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"') {
      out += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out + "\"";
}

// A number as the log writes it, without the blank that stands for a plus sign.
std::string number(float value) {
  const std::string text = NumberText::format(value);
  return text.front() == ' ' ? text.substr(1) : text;
}

std::string configLine(int line) {
  return "line " + std::to_string(line) + " of " + std::string(kConfig) + " (" +
         std::string(kSettingNames[line - 1]) + ")";
}

std::string userFile(const RunDiagnosis& diagnosis) {
  return "the user file " + shown(diagnosis.settings.userFilePath) + " (line 1 of " +
         std::string(kConfig) + ")";
}

bool looksLikeDosPath(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || path.find('\\') != std::string_view::npos;
}

// What a sysop may have meant by a path that names no file, or an empty one.
std::string pathHints(const RunDiagnosis& diagnosis) {
  const std::string_view path = diagnosis.settings.userFilePath;
  std::string hints;
  if (!diagnosis.host.dosPaths && looksLikeDosPath(path)) {
    hints +=
        "; it is written as a DOS path, with a drive letter or backslashes, which Linux and "
        "other Unix systems take as part of a file name: write it as this system names the "
        "file, such as " +
        std::string(diagnosis.host.examplePath);
  }
  const std::size_t kept = path.find_last_not_of(" \t");
  const std::size_t blanks = kept == std::string_view::npos ? path.size() : path.size() - kept - 1;
  if (blanks > 0) {
    hints += "; it ends in " +
             (blanks == 1 ? std::string("a blank, which is")
                          : std::to_string(blanks) + " blanks, which are") +
             " part of the name";
  }
  return hints;
}

// The words for what the system said, or the failure's own text when it said nothing.
std::string why(const Fault& fault) {
  return fault.reason.empty() ? std::string(failureText(fault.kind)) : fault.reason;
}

std::string stepName(RunStep step) {
  switch (step) {
    case RunStep::openConfig:
      return "opening " + std::string(kConfig);
    case RunStep::loadSettings:
      return "reading " + std::string(kConfig);
    case RunStep::openUserFile:
      return "opening the user file";
    case RunStep::openLog:
      return "creating " + std::string(kLog);
    case RunStep::drawTemplate:
      return "drawing the screen";
    case RunStep::countUsers:
      return "counting the users";
    case RunStep::readRecord:
      return "reading a record";
    case RunStep::applyRules:
      return "judging a record";
    case RunStep::writeBack:
      return "writing a record back";
    case RunStep::showRecord:
      return "showing a record";
    case RunStep::pollKeyboard:
      return "reading the keyboard";
    case RunStep::closeUserFile:
      return "closing the user file";
    case RunStep::closeConfig:
      return "closing " + std::string(kConfig);
    case RunStep::writeSummary:
      return "writing the summary";
    case RunStep::closeLog:
      return "closing " + std::string(kLog);
  }
  return "running";
}

std::string configCause(const RunDiagnosis& diagnosis, const Fault& fault) {
  const SettingsTrace& trace = diagnosis.config;
  const int line = trace.taken + 1;
  // A line feed alone does not end a line, so a file with Unix line ends reads as a few long
  // lines and ends too early: that, not the line where it ended, is what to mend.
  for (int read = 1; read <= line && read <= SettingsTrace::kLines; ++read) {
    if (trace.lines[static_cast<std::size_t>(read - 1)].find('\n') != std::string::npos) {
      return std::string(kConfig) + " has Unix line ends: line " + std::to_string(read) +
             " ends in a line feed alone, which does not end a line, so it runs on into the "
             "lines after it; " +
             crLf(diagnosis);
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
        return configLine(line) + " holds only NUL bytes, more than 32766 of them without a " +
               "line end: " + std::string(kConfig) +
               " is no text file (a device such as /dev/zero, or a pipe that sends nothing else)";
      }
      return configLine(line) + " is longer than 32766 bytes; if the file has Unix line ends " +
             crLf(diagnosis);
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

std::string userFileOpenCause(const RunDiagnosis& diagnosis, const Fault& fault,
                              CauseText::Teller teller) {
  const std::string& path = diagnosis.settings.userFilePath;
  if (path.empty()) {
    return "line 1 of " + std::string(kConfig) +
           " is empty: it must give the path of the board's user file";
  }
  switch (fault.kind) {
    case FailureKind::fileNotFound:
      if (teller == CauseText::Teller::preview) {
        return userFile(diagnosis) +
               " does not exist; a run would create it empty and find no users" +
               pathHints(diagnosis);
      }
      // A run creates a missing file, so here a folder on the way is missing.
      [[fallthrough]];
    case FailureKind::pathNotFound:
      return userFile(diagnosis) + " cannot be created: " + why(fault) +
             "; a folder on its path does not exist" + pathHints(diagnosis);
    case FailureKind::permissionDenied:
      return userFile(diagnosis) + " cannot be opened for reading and writing: " + why(fault) +
             "; the user who runs ratiomon must be able to write it";
    default:
      return userFile(diagnosis) + " cannot be opened for reading and writing: " + why(fault);
  }
}

// The level that a changed record could not take; the leech level is stored by both rules.
std::string levelCause(const RunDiagnosis& diagnosis, const Fault& fault) {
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
                         ", so it reads as 0");
      continue;
    }
    const std::size_t end = reading.end;
    if (end + 1 < text.size() && (text[end] == ',' || text[end] == '.') && text[end + 1] >= '0' &&
        text[end + 1] <= '9') {
      warnings.push_back(configLine(line) + ", " + shown(text) + ", reads as " +
                         number(values[line - 3]) +
                         ": a number ends at a comma or a second point, so write it without a "
                         "thousands separator");
    }
  }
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
  const std::pair<int, float> levels[] = {{kLeechLevelLine, diagnosis.settings.leechLevel},
                                          {kRestoreLevelLine, diagnosis.settings.restoreLevel}};
  for (const auto& [line, level] : levels) {
    if (!fitsInt16(level)) {
      warnings.push_back(configLine(line) + ", " + number(level) +
                         ", does not fit a record's 16-bit security fields (-32768 to 32767): "
                         "the first record a rule changes will stop the run");
    }
  }
}

void userFileWarnings(const RunDiagnosis& diagnosis, std::int64_t length,
                      std::vector<std::string>& warnings) {
  if (length == 0) {
    warnings.push_back(userFile(diagnosis) + " is empty, so a run finds no users" +
                       pathHints(diagnosis));
    return;
  }
  const std::int64_t tail = length % static_cast<std::int64_t>(RecordLength);
  if (tail != 0) {
    warnings.push_back(userFile(diagnosis) + " is " + std::to_string(length) +
                       " bytes, not a whole number of " + std::to_string(RecordLength) +
                       "-byte records: its last " + std::to_string(tail) +
                       " bytes are counted but never judged");
  }
}

}  // namespace

std::string CauseText::failure(const RunDiagnosis& diagnosis, Teller teller) {
  if (!diagnosis.fault) {
    return {};
  }
  const Fault& fault = *diagnosis.fault;
  const std::string record = "record " + number(diagnosis.recordNumber);
  switch (fault.step) {
    case RunStep::openConfig:
      return std::string(kConfig) + " cannot be opened: " + why(fault) +
             (fault.kind == FailureKind::fileNotFound
                  ? "; run it in the folder that holds " + std::string(kConfig)
                  : "");
    case RunStep::loadSettings:
      return configCause(diagnosis, fault);
    case RunStep::openUserFile:
      return userFileOpenCause(diagnosis, fault, teller);
    case RunStep::openLog:
      return std::string(kLog) +
             " cannot be created or replaced in the current folder: " + why(fault);
    case RunStep::countUsers:
      return "the length of " + userFile(diagnosis) + " cannot be read: " + why(fault);
    case RunStep::readRecord:
      if (fault.kind == FailureKind::badRecordNumber) {
        // The walk ends only at a short read, so even a file that ends with the last record a
        // run can reach stops here, one record further on.
        return userFile(diagnosis) + " is larger than 2 GiB: a run reaches records up to number " +
               std::to_string(UserFile::kLastRecordNumber) + " only, and stops at " + record;
      }
      return record + " of " + userFile(diagnosis) + " cannot be read: " + why(fault);
    case RunStep::writeBack:
      if (fault.kind == FailureKind::overflow) {
        return levelCause(diagnosis, fault);
      }
      return record + " cannot be written back to " + userFile(diagnosis) + ": " + why(fault);
    case RunStep::applyRules:
    case RunStep::writeSummary:
    case RunStep::closeLog:
      return std::string(kLog) + " cannot be written: " + why(fault);
    case RunStep::closeUserFile:
      return "the records written back to " + userFile(diagnosis) +
             " cannot be made durable: " + why(fault);
    case RunStep::pollKeyboard:
      if (fault.kind == FailureKind::illegalFunctionCall) {
        return "standard input gave a byte 0 where a key was read; run it with standard input "
               "from /dev/null";
      }
      break;
    default:
      break;
  }
  return why(fault) + " while " + stepName(fault.step);
}

std::vector<std::string> CauseText::warnings(const RunDiagnosis& diagnosis) {
  std::vector<std::string> warnings;
  numberLineWarnings(diagnosis, warnings);
  if (diagnosis.settingsLoaded()) {
    orderWarnings(diagnosis.settings, warnings);
    levelWarnings(diagnosis, warnings);
    if (diagnosis.userFileLength) {
      userFileWarnings(diagnosis, *diagnosis.userFileLength, warnings);
    }
  }
  return warnings;
}

std::string CauseText::unwrittenRecord(std::int32_t recordNumber) {
  return "record " + std::to_string(recordNumber) +
         " was logged but not written back: the board had cut the user file short before it, "
         "so the walk ended there";
}

std::string CauseText::smallWindow(int columns, int rows) {
  return "the status screen needs a terminal of at least " + std::to_string(kScreenColumns) + "x" +
         std::to_string(kScreenRows) + "; this one had " + std::to_string(columns) + "x" +
         std::to_string(rows) + ", so part of the screen was cut off";
}

}  // namespace ratiomon

/*
 * Turns the diagnosis of a run into sentences for the sysop: one cause for a failure, and a list
 * of warnings about settings that were read but may not be the ones meant. The cause is chosen by
 * the step that failed, then by the kind of failure; troubles with the configuration, the user
 * file's path and the levels go to helpers of their own. The warnings start from the configuration
 * lines taken so far and go on to compare the settings once all are loaded. Both draw on the same
 * helpers for quoting, line names and path hints, and no state is kept between calls.
 */
#include "run/cause_text.h"

#include <algorithm>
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
// Counts bytes of the text, not characters on the screen: an escaped byte takes four characters,
// so 60 of them fill 240.
constexpr std::size_t kLongestShown = 60;
constexpr std::string_view kSixLines =
    "it needs six lines: the user file's path, the leech note and four numbers";

// How to mend line ends on the system the run was on.
std::string crLf(const HostConventions& host) {
  return "end every line with CR LF, for example " + std::string(host.crLfHowTo);
}

// In the order of the lines, so line n stands at index n - 1. The two constants below, the cases
// of effect() and the values in numberLineWarnings() rest on the same order and must change with
// it.
constexpr std::string_view kSettingNames[SettingsTrace::kLines] = {
    "the user file's path", "the leech note",    "the download threshold",
    "the leech level",      "the restore level", "the exempt level"};
constexpr int kLeechLevelLine = 4;
constexpr int kRestoreLevelLine = 5;

// A text from a file in double quotes, safe to show on a terminal; `keepHigh` keeps the bytes
// above 127 as they are, for a console that shows each as its OEM glyph.
std::string shown(std::string_view text, bool keepHigh = false) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (at == kLongestShown) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    // A double quote inside the text comes out as \x22, so the closing quote cannot be mistaken. A
    // backslash stays as it is, which leaves a DOS path readable.
    if ((byte >= 0x20 && byte < 0x7F && byte != '"') || (keepHigh && byte >= 0x80)) {
      out += static_cast<char>(byte);
    } else {
      // The backslash, the x, two digits and the closing zero take five of these bytes; the
      // unsigned byte cannot give more than two digits.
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

// A letter with a colon is enough, so C:USERS counts without a backslash. A backslash alone counts
// too, although Unix allows one in a file name, so the result is good for a hint and not for a
// decision.
bool looksLikeDosPath(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || path.find('\\') != std::string_view::npos;
}

// "a blank", "3 blanks", "a period", "2 blanks and a period".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return count == 1 ? std::string(one) : std::to_string(count) + " " + std::string(many);
}

// What a path ends in that the system may take another way than the sysop meant.
std::string trailingHint(std::string_view path, const HostConventions& host) {
  // Win32 drops blanks and periods; a tab, which it refuses in a name, is no blank there.
  const std::string_view trailing = host.dropsTrailingBlanksAndPeriods ? " ." : " \t.";
  // For "USERS. " the last byte kept is at index 4 and the tail is ". ", one period and one blank.
  // When the path holds nothing else, the search gives npos and the whole path is the tail; an
  // empty path gives an empty tail and no hint.
  const std::size_t kept = path.find_last_not_of(trailing);
  const std::string_view tail = kept == std::string_view::npos ? path : path.substr(kept + 1);
  if (tail.empty()) {
    return {};
  }
  std::size_t periods = 0;
  for (const char c : tail) {
    periods += c == '.' ? 1 : 0;
  }
  // What is no period counts as a blank, which takes in tabs where the set above has them.
  const std::size_t blanks = tail.size() - periods;
  std::string what;
  if (blanks > 0) {
    what = counted(blanks, "a blank", "blanks");
  }
  if (periods > 0) {
    what += (what.empty() ? "" : " and ") + counted(periods, "a period", "periods");
  }
  if (!host.dropsTrailingBlanksAndPeriods) {
    return "; it ends in " + what + (tail.size() == 1 ? ", which is" : ", which are") +
           " part of the name";
  }
  // Empty when the path was made of blanks and periods alone; the hint then leaves out the name
  // that would remain.
  const std::string_view name = path.substr(0, path.size() - tail.size());
  return "; it ends in " + what + ", which Windows drops from a name, as DOS did" +
         (name.empty() ? std::string() : ", so it names " + shown(name));
}

// Marks that an editor writes at the start of a text file, read here as part of line 1.
struct TextMark {
  std::string_view bytes;
  std::string_view words;
};
constexpr TextMark kTextMarks[] = {
    {"\xEF\xBB\xBF",
     "the bytes EF BB BF, the UTF-8 byte order mark that Notepad writes for the encoding "
     "\"UTF-8 with BOM\""},
    {"\xFF\xFE",
     "the bytes FF FE, the mark of a file that Notepad saved as \"Unicode\" (UTF-16), "
     "whose bytes 0 the run drops"},
    {"\xFE\xFF",
     "the bytes FE FF, the mark of a file that Notepad saved as \"Unicode big endian\" "
     "(UTF-16), whose bytes 0 the run drops"},
};

// What a sysop may have meant by a path that names no file, or an empty one.
std::string pathHints(const RunDiagnosis& diagnosis, const HostConventions& host) {
  std::string_view path = diagnosis.settings.userFilePath;
  std::string hints;
  // No mark is the beginning of another, so at most one can match and their order does not matter.
  for (const TextMark& mark : kTextMarks) {
    if (path.starts_with(mark.bytes)) {
      hints += "; it starts with " + std::string(mark.words) + ": save " + std::string(kConfig) +
               " again with the encoding \"ANSI\"";
      // Taken off the view so that the tests below see the path's own first byte. A quoted path
      // behind EF BB BF would otherwise not seem to start with its quote.
      path.remove_prefix(mark.bytes.size());
      break;
    }
  }
  // Blanks after the closing quote are passed over, so a quoted path with a blank behind it is
  // still recognized. A `last` of 0 means a lone quote with nothing but blanks after it, where the
  // opening quote would be taken for the closing one too.
  const std::size_t last = path.find_last_not_of(" \t");
  if (path.size() >= 2 && path.front() == '"' && last != 0 && last != std::string_view::npos &&
      path[last] == '"') {
    hints +=
        "; it is in double quotes, as Explorer's \"Copy as path\" gives it, but the quotes are "
        "not read as quotes here: write the path without them";
  }
  if (!host.dosPaths && looksLikeDosPath(path)) {
    hints +=
        "; it is written as a DOS path, with a drive letter or backslashes, which Linux and "
        "other Unix systems take as part of a file name: write it as this system names the "
        "file, such as " +
        std::string(host.examplePath);
  }
  return hints + trailingHint(path, host);
}

// Where to look for a configuration that could not be found: the folder the run was in, and a
// file of almost its name, such as the one Notepad saves when the name is typed without
// double quotes and the type is left at "Text Documents (*.txt)".
std::string missingConfigHint(const RunDiagnosis& diagnosis) {
  // Reads the fault without testing that there is one, so it may be called only after failure()
  // has made sure of it.
  if (diagnosis.fault->kind != FailureKind::fileNotFound) {
    return {};
  }
  const std::string config(kConfig);
  // A file with almost the right name explains more than the folder does, so it is told first.
  // Both sentences hold together without the folder's name when that is not known.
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

// True when every byte above 127 in `text` belongs to a well-formed UTF-8 sequence.
bool formsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length of the sequence. 80 to BF only continue one, C0 and C1 could
    // only spell ASCII the long way, and bytes above F4 lie beyond Unicode, so these get 0. The
    // bytes C3 A9 pass as a sequence of two, while a single E9 at the end of a name asks for three
    // and fails the next test.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size()) {
      return false;
    }
    // Continuation bytes have 10 as their top two bits. The index stays inside the text because
    // the length was checked against its end just before.
    for (std::size_t next = at + 1; next < at + length; ++next) {
      if ((static_cast<unsigned char>(text[next]) & 0xC0) != 0x80) {
        return false;
      }
    }
    at += length;
  }
  return true;
}

// Windows reads the path's bytes in the OEM code page, as the board and DOS editors write them;
// Notepad writes another code page, so a name with a byte above 127 typed there names another
// file. The name shown second keeps those bytes, which a console shows as the OEM glyphs: the
// file that a run opens.
void oemNameWarning(std::string_view path, std::vector<std::string>& warnings) {
  // Where char is signed, these bytes are negative and would not reach 0x80 without the cast.
  const bool high = std::any_of(path.begin(), path.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (!high) {
    return;
  }
  warnings.push_back(
      configLine(1) + ", " + shown(path) +
      ", holds bytes above 127, which Windows reads in the OEM code page, as DOS and the board "
      "write them: the file it names is " +
      shown(path, true) +
      "; Notepad does not write that code page, so keep the path in plain ASCII" +
      (formsUtf8(path) ? " (these bytes form UTF-8, which Notepad writes by default since Windows "
                         "10 version 1903)"
                       : ""));
}

// What a number line's value does to the run, for a warning that it may not be the one meant.
std::string effect(int line, float value) {
  const std::string text = number(value);
  switch (line) {
    case 3:
      // A threshold of 0 is met without a single download, and a negative one switches the rule
      // off in LeechRules::apply(), so neither fits the general sentence about a count to be
      // reached.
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

// The words for what the system said, or the failure's own text when it said nothing.
std::string why(const Fault& fault) {
  return fault.reason.empty() ? std::string(failureText(fault.kind)) : fault.reason;
}

// Used by failure() for steps without a sentence of their own, such as drawing the screen, and for
// most keyboard failures. The words must fit behind "while". With no default in the switch, a
// compiler that warns about unhandled enumerators can point to a new step.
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

std::string configCause(const RunDiagnosis& diagnosis, const Fault& fault,
                        const HostConventions& host) {
  const SettingsTrace& trace = diagnosis.config;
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
      // This case is told apart by the text of the reason, not by a kind of its own. It has to
      // come before the general sentence, whose advice on line ends would not help with a file of
      // zero bytes.
      if (fault.reason == kOnlyNulBytes) {
        return configLine(line) + " holds only NUL bytes, more than " +
               std::to_string(kLongestConfigLine) +
               " of them without a line end: " + std::string(kConfig) + " is no text file (" +
               std::string(host.zeroSource) + ")";
      }
      return configLine(line) + " is longer than " + std::to_string(kLongestConfigLine) +
             " bytes; if the file has Unix line ends " + crLf(host);
    case FailureKind::overflow:
      // 40000% overflows because of its suffix, which asks for a 16-bit whole number, while 1E39
      // without a suffix is too large even for a single. The sign in the line decides which limit
      // is named.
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
                              CauseText::Teller teller, const HostConventions& host) {
  const std::string& path = diagnosis.settings.userFilePath;
  // Comes before the kinds of failure, since an empty path is explained by the line that should
  // give it, whatever the system answered when asked to open it.
  if (path.empty()) {
    return "line 1 of " + std::string(kConfig) +
           " is empty: it must give the path of the board's user file";
  }
  switch (fault.kind) {
    case FailureKind::fileNotFound:
      if (teller == CauseText::Teller::preview) {
        return userFile(diagnosis) +
               " does not exist; a run would create it empty and find no users" +
               pathHints(diagnosis, host);
      }
      // A run creates a missing file, so here a folder on the way is missing.
      [[fallthrough]];
    case FailureKind::pathNotFound:
      return userFile(diagnosis) + " cannot be created: " + why(fault) +
             "; a folder on its path does not exist" + pathHints(diagnosis, host);
    case FailureKind::permissionDenied:
      // A read-only file is told apart from missing rights because the remedy differs: here the
      // attribute is cleared, otherwise the user running the program needs access.
      if (diagnosis.userFileReadOnly) {
        return userFile(diagnosis) + " cannot be opened for writing: it has the read-only " +
               "attribute; clear it with attrib -r " + shown(path);
      }
      return userFile(diagnosis) + " cannot be opened for reading and writing: " + why(fault) +
             "; the user who runs ratiomon must be able to write it";
    default:
      return userFile(diagnosis) + " cannot be opened for reading and writing: " + why(fault) +
             pathHints(diagnosis, host);
  }
}

// The level that a changed record could not take; the leech level is stored by both rules.
std::string levelCause(const RunDiagnosis& diagnosis, const Fault& fault) {
  const LeechSettings& settings = diagnosis.settings;
  // When neither level fits, such as 40000 and 50000, the leech level is the one named.
  const bool leech = !fitsInt16(settings.leechLevel);
  // With both levels in range the overflow did not come from a setting, so no configuration line
  // is blamed and only the record is given.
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
      // Also true for an empty line, which is why the sentence below asks for an empty one first.
      const bool blank = text.find_first_not_of(" \t") == std::string::npos;
      warnings.push_back(configLine(line) +
                         (text.empty() ? " is empty"
                          : blank      ? " holds nothing but blanks"
                                       : ", " + shown(text) + ", holds no number") +
                         ": it reads as 0, " + effect(line, 0));
      continue;
    }
    const std::size_t end = reading.end;
    // A digit right behind the comma or point where reading stopped suggests a number cut short.
    // "1,000" ends at index 1 and reads as 1; "1.000.000" ends at its second point, index 5, and
    // reads as 1 as well. A comma followed by a blank and a remark gives no warning. The first
    // test keeps both indexes inside the text.
    if (end + 1 < text.size() && (text[end] == ',' || text[end] == '.') && text[end + 1] >= '0' &&
        text[end + 1] <= '9') {
      const float value = values[line - 3];
      warnings.push_back(configLine(line) + ", " + shown(text) + ", reads as " + number(value) +
                         " (a number ends at a comma or a second point), " + effect(line, value) +
                         ": write it without a thousands separator");
    }
  }
}

void orderWarnings(const LeechSettings& settings, std::vector<std::string>& warnings) {
  const std::string leech = "the leech level (" + number(settings.leechLevel) + ")";
  const std::string restore = "the restore level (" + number(settings.restoreLevel) + ")";
  const std::string exempt = "the exempt level (" + number(settings.exemptLevel) + ")";
  // Equal levels are enough. A demoted leech stands at the leech level, and the restore rule asks
  // for security below the restore level: with both at 10, 10 < 10 fails.
  if (settings.restoreLevel <= settings.leechLevel) {
    warnings.push_back(restore + " is at or below " + leech +
                       ", so a leech who uploads is never restored");
  }
  // Both rules ask for security below the exempt level. With the leech and exempt levels at 10, a
  // user put down to 10 is out of reach of either. This is told before the milder case below, and
  // only one of the two is reported.
  if (settings.exemptLevel <= settings.leechLevel) {
    warnings.push_back(exempt + " is at or below " + leech +
                       ", so a demoted leech is exempt and no later run restores it");
  } else if (settings.exemptLevel <= settings.restoreLevel) {
    // With a leech level of 10, an exempt level of 40 and a restore level of 50, a restored user
    // stands at 50, and 50 < 40 fails in the leech rule.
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
    // Levels are held as singles, so 40000 loads without a failure. It meets the 16-bit fields
    // only at write-back, which a run without changed records does not reach.
    if (!fitsInt16(level)) {
      warnings.push_back(configLine(line) + ", " + number(level) +
                         ", does not fit a record's 16-bit security fields (-32768 to 32767): "
                         "the first record a rule changes will stop the run");
    }
  }
}

void userFileWarnings(const RunDiagnosis& diagnosis, const HostConventions& host,
                      std::int64_t length, std::vector<std::string>& warnings) {
  // The path hints belong here too: a run creates a missing file, so a mistyped path can leave an
  // empty file behind that opens without trouble the next time.
  if (length == 0) {
    warnings.push_back(userFile(diagnosis) + " is empty, so a run finds no users" +
                       pathHints(diagnosis, host));
    return;
  }
  // Three and a half records count as 3.5 users, but only three of them are judged; the tail is
  // the length of that half.
  const std::int64_t tail = length % static_cast<std::int64_t>(RecordLength);
  if (tail != 0) {
    warnings.push_back(userFile(diagnosis) + " is " + std::to_string(length) +
                       " bytes, not a whole number of " + std::to_string(RecordLength) +
                       "-byte records: its last " + std::to_string(tail) +
                       " bytes are counted but never judged");
  }
}

}  // namespace

// Returns an empty text when there was no failure. The step is looked at before the kind because
// one kind has several meanings: an overflow while loading is a number in the configuration, an
// overflow at write-back a level too large for the record.
std::string CauseText::failure(const RunDiagnosis& diagnosis, Teller teller,
                               const HostConventions& host) {
  if (!diagnosis.fault) {
    return {};
  }
  const Fault& fault = *diagnosis.fault;
  const std::string record = "record " + number(diagnosis.recordNumber);
  switch (fault.step) {
    case RunStep::openConfig:
      return std::string(kConfig) + " cannot be opened: " + why(fault) +
             missingConfigHint(diagnosis);
    case RunStep::loadSettings:
      return configCause(diagnosis, fault, host);
    case RunStep::openUserFile:
      return userFileOpenCause(diagnosis, fault, teller, host);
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
    // Applying the rules writes log entries, so a failure while judging a record is reported as
    // trouble with the log, just as one in the summary or at the close of the log.
    case RunStep::applyRules:
    case RunStep::writeSummary:
    case RunStep::closeLog:
      return std::string(kLog) + " cannot be written: " + why(fault);
    case RunStep::closeUserFile:
      return "the records written back to " + userFile(diagnosis) +
             " cannot be made durable: " + why(fault);
    case RunStep::pollKeyboard:
      // Only the byte 0 has a remedy to offer. Other keyboard failures leave the switch and get
      // the general sentence at the end.
      if (fault.kind == FailureKind::illegalFunctionCall) {
        return "standard input gave a byte 0 where a key was read; run it with standard input "
               "from " +
               std::string(host.nullDevice);
      }
      break;
    default:
      break;
  }
  return why(fault) + " while " + stepName(fault.step);
}

// Warnings on single lines need no more than the lines taken, so they appear even when loading
// stopped halfway. Those that compare settings wait until all are loaded, since a missing level
// would give a false comparison.
std::vector<std::string> CauseText::warnings(const RunDiagnosis& diagnosis,
                                             const HostConventions& host) {
  std::vector<std::string> warnings;
  if (host.oemNames && diagnosis.config.taken >= 1) {
    oemNameWarning(diagnosis.config.lines[0], warnings);
  }
  numberLineWarnings(diagnosis, warnings);
  if (diagnosis.settingsLoaded()) {
    orderWarnings(diagnosis.settings, warnings);
    levelWarnings(diagnosis, warnings);
    // An absent length differs from a length of 0: without one nothing is said about the file,
    // while 0 brings the warning that it is empty.
    if (diagnosis.userFileLength) {
      userFileWarnings(diagnosis, host, *diagnosis.userFileLength, warnings);
    }
  }
  return warnings;
}

std::string CauseText::unwrittenRecord(std::int32_t recordNumber) {
  return "record " + std::to_string(recordNumber) +
         " was logged but not written back: the board had cut the user file short before it, "
         "so the walk ended there";
}

// Only words the message; whether the window is too small is for the caller to find out first.
std::string CauseText::smallWindow(int columns, int rows, const HostConventions& host) {
  return "the status screen needs a " + std::string(host.window) + " of at least " +
         std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) + "; this one had " +
         std::to_string(columns) + "x" + std::to_string(rows) +
         ", so part of the screen was cut off";
}

// Breaks lines at blanks and keeps the text's own line feeds. Lines that continue a broken one are
// indented by two blanks. A word longer than the room is left whole and runs over the edge, so a
// long path can still be copied in one piece.
std::string CauseText::wrapped(std::string_view text, int columns) {
  // Two blanks of indent and at least a character of room after them.
  if (columns <= 3) {
    return std::string(text);
  }
  // The last column stays free, as many terminals move to the next line by themselves once it is
  // filled.
  const std::size_t width = static_cast<std::size_t>(columns) - 1;
  constexpr std::string_view kIndent = "  ";
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string_view indent;
    while (indent.size() + line.size() > width) {
      const std::size_t room = width - indent.size();
      // A blank at index `room` itself may be the break, since the piece before it then fills the
      // room exactly. In 11 columns the width is 10, and "alpha beta gamma" is cut at index 10
      // into "alpha beta" and an indented "gamma".
      std::size_t cut = line.rfind(' ', room);
      // A cut at 0 would give an empty piece, so the break moves to the first blank from `room`
      // on, behind the long word. As room is at least 1, the new cut is too, and the loop takes
      // something off the line in each pass.
      if (cut == std::string_view::npos || cut == 0) {
        cut = line.find(' ', room);
        if (cut == std::string_view::npos) {
          break;
        }
      }
      const std::string_view piece = line.substr(0, cut);
      out += indent;
      // Drops blanks that stood before the break. For a piece of blanks alone, npos + 1 wraps
      // round to 0 and nothing is written.
      out += piece.substr(0, piece.find_last_not_of(' ') + 1);
      out += '\n';
      // Skips the whole run of blanks at the break, so that the next line has its indent and no
      // more. If only blanks were left, the line becomes empty and the loop ends.
      const std::size_t next = line.find_first_not_of(' ', cut);
      line = next == std::string_view::npos ? std::string_view() : line.substr(next);
      indent = kIndent;
    }
    // Leaves no indent behind when a broken line had nothing but blanks after its last piece.
    if (!line.empty()) {
      out += indent;
      out += line;
    }
    // Puts back the line feed taken off above, so blank lines survive and a text without a final
    // line feed gets none.
    if (end != std::string_view::npos) {
      out += '\n';
    }
  }
  return out;
}

}  // namespace ratiomon

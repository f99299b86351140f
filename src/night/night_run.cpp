#include "night/night_run.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "files/journal_file.h"
#include "night/night_names.h"
#include "platform/common/plain_display.h"
#include "platform/contracts/stop_session.h"
#include "platform/contracts/stop_signals.h"
#include "platform/contracts/system_platform.h"
#include "report/run_log.h"
#include "run/checker_run.h"
#include "run/command_line.h"
#include "run/diagnosis/cause_text.h"
#include "run/diagnosis/cause_words.h"
#include "run/run_notes.h"
#include "runtime/exit_status.h"

namespace ratiomon {

namespace {

constexpr std::string_view kPrefix = "ratiomon-nightly: ";
constexpr const char* kNights = "NIGHTS.TXT";
constexpr const char* kCopy = "BEFORE.DAT";
constexpr const char* kNewCopy = "BEFORE.NEW";
constexpr std::size_t kPiece = 64 * 1024;

std::string inLogs(const std::string& name) {
  return std::string(NightRun::kLogsFolder) + "/" + name;
}

// What the system said, or the failure's own text when it said nothing.
std::string reasonOf(const Failure& failure) {
  return std::string(failure.reason().empty() ? failure.text() : failure.reason());
}

// Text with "\n" line ends as the system's text files end their lines.
std::string hostLines(std::string_view text, std::string_view lineEnd) {
  std::string lines;
  lines.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      lines += lineEnd;
    } else {
      lines += c;
    }
  }
  return lines;
}

// No keyboard: every look finds no key, as standard input from the null device gives.
class NoKeyboard final : public Keyboard {
 public:
  std::string readKey() override { return {}; }
};

// The failure report goes into the night's output, and no key is awaited.
class OutputConsole final : public Console {
 public:
  explicit OutputConsole(std::string& output) : output_(output) {}
  bool interactive() override { return false; }
  void write(std::string_view text) override { output_ += text; }
  void waitForKey() override {}

 private:
  std::string& output_;
};

// The system's clock, keeping the date the run asked for: the one its log's header has.
class DateKeepingClock final : public Clock {
 public:
  explicit DateKeepingClock(Clock& clock) : clock_(clock) {}
  CalendarDate today() override {
    date_ = clock_.today();
    return *date_;
  }
  std::int64_t milliseconds() override { return clock_.milliseconds(); }
  const std::optional<CalendarDate>& date() const { return date_; }

 private:
  Clock& clock_;
  std::optional<CalendarDate> date_;
};

using ReadAt = std::function<std::size_t(std::int64_t, std::span<unsigned char>)>;

// Every byte `read` gives, from the start, into `to`, closed (and so durable). False, with `to`
// left open, when a stop came first.
bool copyInto(const ReadAt& read, OutputFile& to, const StopFlag* stop) {
  std::vector<unsigned char> piece(kPiece);
  std::int64_t offset = 0;
  while (const std::size_t got = read(offset, piece)) {
    to.write({reinterpret_cast<const char*>(piece.data()), got});
    offset += static_cast<std::int64_t>(got);
    if (stop != nullptr && stop->raised()) {
      return false;
    }
  }
  to.close();
  return true;
}

// The process that holds the log's lock, as the system named it ("process 4242"); empty where
// it does not tell (Windows).
std::string holderOf(const Failure& refusal) {
  const std::string_view reason = refusal.reason();
  const std::size_t from = reason.find("(process ");
  const std::size_t to = from == std::string_view::npos ? from : reason.find(')', from);
  if (to == std::string_view::npos) {
    return {};
  }
  return std::string(reason.substr(from + 1, to - from - 1));
}

}  // namespace

NightRun::NightRun(NightPlatform& platform, std::string folder, bool keepCopy)
    : platform_(platform),
      folder_(std::move(folder)),
      keepCopy_(keepCopy),
      nightFiles_(platform.files),
      files_(nightFiles_) {}

NightRun::~NightRun() = default;

int NightRun::run() {
  int status = ExitStatus::kFailed;
  // Before anything is made or opened: a name in logs/ is as much the board's as one in its
  // folder. Such a night makes nothing at all.
  if (refusedAsRoot(files_.untrustedStart(), RunStep::checkStartFolder) ||
      refusedAsRoot(files_.untrustedPath(inLogs(kNights)), RunStep::checkStartFolder)) {
    createsNothing_ = true;
  } else {
    try {
      platform_.folders.makeFolder(kLogsFolder);
    } catch (const Failure& failure) {
      errors_ = std::string(kPrefix) + "cannot make " + kLogsFolder + " in " + folder_ + ": " +
                reasonOf(failure) + "; no run tonight\n";
      return ExitStatus::kFailed;
    }
    takeLock();
  }
  if (!refusal_ && !platform_.stop.raised()) {
    bool go = true;
    if (keepCopy_) {
      config_ = ReadConfig::from(files_);
      nightFiles_.replay(*config_);
      go = mayCopy(*config_) && keepCopy(*config_);
    }
    if (go && !platform_.stop.raised()) {
      status = walk();
    }
  }
  if (refusal_) {
    output_ += std::string(kPrefix) +
               CauseText::failure(refusal_->diagnosis, refusal_->teller, platform_.host) + "\n";
  }
  file(status);
  // The lock goes only now, with the night filed.
  held_.reset();
  return status;
}

// A night by root where another user could have planted a name is refused there.
bool NightRun::refusedAsRoot(std::optional<UntrustedPlace> place, RunStep step) {
  if (!place) {
    return false;
  }
  Refusal refusal{{},
                  CauseText::Teller::nightly,
                  "refused: a night by root where another user could plant a name"};
  refusal.diagnosis.fault = RunDiagnosis::Fault{step, FailureKind::permissionDenied, {}};
  refusal.diagnosis.untrusted = std::move(place);
  if (config_ && config_->settings) {
    refusal.diagnosis.settings = *config_->settings;
  }
  refusal_ = std::move(refusal);
  return true;
}

// One file of the nightly's own under two names (line 1 of RATIOMON.CFG naming the log): the
// run would refuse it, and so does the night, before it copies anything.
void NightRun::refuseClash(const Failure& failure, const std::optional<LeechSettings>& settings) {
  Refusal refusal{{}, CauseText::Teller::nightly, "refused: one file under two names"};
  refusal.diagnosis.fault =
      RunDiagnosis::Fault{RunStep::openUserFile, failure.kind(), std::string(failure.reason())};
  refusal.diagnosis.clash = files_.clash();
  if (settings) {
    refusal.diagnosis.settings = *settings;
  }
  refusal_ = std::move(refusal);
}

// The lock first, before anything is read or copied. A log the nightly cannot open, or a lock
// that fails for another reason than another run, is left to the run, which meets it itself
// and says so in its own words.
void NightRun::takeLock() {
  try {
    held_ = files_.openLog(RunLog::kFileName);
  } catch (const Failure&) {
    return;
  }
  try {
    locked_ = !held_->regular() || held_->lock();
  } catch (const Failure& failure) {
    if (failure.kind() != FailureKind::permissionDenied) {
      lockFailure_ = failure;
    } else {
      const std::string holder = holderOf(failure);
      Refusal refusal{{},
                      CauseText::Teller::run,
                      "refused: a run in progress" + (holder.empty() ? "" : ", " + holder)};
      refusal.diagnosis.fault =
          RunDiagnosis::Fault{RunStep::lockLog, failure.kind(), std::string(failure.reason())};
      refusal_ = std::move(refusal);
    }
  }
  nightFiles_.hold(*held_, locked_, lockFailure_);
}

// What a run by root asks of RATIOMON.CFG and of the user file's path before it opens the user
// file, asked before the copy reads it.
bool NightRun::mayCopy(const ReadConfig& config) {
  if (config.untrusted) {
    return !refusedAsRoot(config.untrusted, RunStep::checkConfig);
  }
  return !config.settings || !refusedAsRoot(files_.untrustedPath(config.settings->userFilePath),
                                            RunStep::checkUserPath);
}

bool NightRun::keepCopy(const ReadConfig& config) {
  // Without settings there is no run, and no copy to keep: the run says why.
  if (!config.settings) {
    return true;
  }
  const std::string& userFile = config.settings->userFilePath;
  // A missing user file is created empty by the run: there is nothing to keep.
  if (!files_.exists(userFile)) {
    return true;
  }
  std::string trouble;
  try {
    const std::unique_ptr<SharedFile> source = files_.openReadOnly(userFile);
    // A name left over from a copy that was cut short, or planted: the copy is a file of its own.
    removeInLogs(kNewCopy);
    const std::unique_ptr<OutputFile> copy = files_.createNew(inLogs(kNewCopy));
    if (!copy) {
      throw Failure(FailureKind::permissionDenied,
                    "another file took the name " + shownInLogs(kNewCopy));
    }
    const ReadAt read = [&source](std::int64_t offset, std::span<unsigned char> piece) {
      return source->readAt(offset, piece);
    };
    if (copyInto(read, *copy, &platform_.stop)) {
      platform_.folders.replace(inLogs(kNewCopy), inLogs(kCopy));
      return true;
    }
    trouble = "a stop came while it was written";
  } catch (const Failure& failure) {
    if (failure.kind() == FailureKind::sameFile && files_.clash()) {
      refuseClash(failure, config.settings);
      return false;
    }
    trouble = troubleOf(failure);
  }
  try {
    removeInLogs(kNewCopy);
  } catch (const Failure&) {
    // Taken out by the next night's copy.
  }
  output_ += std::string(kPrefix) + "cannot keep a copy of the user file " +
             causes::shown(userFile) + " in " + shownInLogs(kCopy) + ": " + trouble +
             "; no run tonight, and the last copy stays as it was\n";
  return false;
}

int NightRun::walk() {
  DateKeepingClock clock(platform_.clock);
  PlainDisplay display("\n", [this](std::string_view text) { output_ += text; });
  NoKeyboard keyboard;
  OutputConsole console(output_);
  RunPlatform platform{files_, display, keyboard, console, clock, platform_.stop};
  CheckerRun checker(platform, files_);
  const int status = checker.run();
  // Nobody sees the screen: the cause of a failure is told in any case.
  const ErrorNotes notes = runNotes(checker, platform_.host, true, std::nullopt);
  output_ += notes.text();
  logBegun_ = nightFiles_.logBegun();
  journalBegun_ = checker.journalBegun();
  logDate_ = clock.date();
  return notes.status(status);
}

// A failure here is the nightly's own: the night's status becomes 1 and the sysop is told what
// was kept and what was not. The line in NIGHTS.TXT is tried in any case.
void NightRun::file(int& status) {
  runStatus_ = status;
  const std::string date =
      NightNames::date(logBegun_ && logDate_ ? *logDate_ : platform_.clock.today());
  std::string trouble;
  // A night refused where another user could plant a name files nothing but its line.
  if (!createsNothing_) {
    try {
      fileOutput(date, status);
      // Only a night that holds the folder takes the kept logs: a refused one leaves them to
      // the night or the run at work.
      if (!refusal_) {
        moveUnfinished(date);
      }
    } catch (const Failure& failure) {
      trouble = troubleOf(failure);
      if (!platform_.stop.raised()) {
        status = ExitStatus::kFailed;
      }
    }
  }
  // A stop that came while the night was filed is the night's end too; one that comes after
  // its line is written changes nothing, so that the line and the status agree.
  if (platform_.stop.raised()) {
    status = stoppedExitStatus(platform_.stop);
    stopped_ = true;
  }
  // What the run came to; the night's status says whether it was filed too.
  std::string said = verdict(runStatus_);
  if (!trouble.empty()) {
    said += ", not filed whole: " + trouble;
    errors_ += std::string(kPrefix) + "cannot file the night in " + shownInLogs("") + ": " +
               trouble + "\n";
  }
  std::string kept;
  for (const std::string& name : kept_) {
    kept += (kept.empty() ? "" : ", ") + name;
  }
  if (kept.empty()) {
    kept = "nothing";
  }
  if (!fileLine(name_.empty() ? NightNames::night(date, status) : name_, status, said, kept) &&
      !platform_.stop.raised()) {
    status = ExitStatus::kFailed;
  }
  if (status != ExitStatus::kGood) {
    errors_ += std::string(kPrefix) + "the night in " + folder_ + " ended with status " +
               std::to_string(status) + " (" + said + "); kept " + kept + "\n" + output_;
  }
}

// The night's line, one append; false when it could not be added. A night refused as root
// where another user could plant a name adds it only to a NIGHTS.TXT that is there: one it
// created would be root's, where the board's own nights could not add theirs.
bool NightRun::fileLine(const std::string& name, int status, const std::string& said,
                        const std::string& kept) {
  const std::string nights = inLogs(kNights);
  const std::string notMade =
      "a night by root that was refused creates nothing where another "
      "user could plant a name";
  try {
    if (createsNothing_ && files_.inspectLog(nights)->identity().kind == FileIdentity::Kind::none) {
      errors_ += std::string(kPrefix) + "no line is added to " + shownInLogs(kNights) +
                 ": it does not exist, and " + notMade + "\n";
      return false;
    }
    const std::unique_ptr<OutputFile> file = files_.openAppend(nights);
    file->write(
        hostLines(NightNames::line(name, status, said, kept) + "\n", platform_.host.lineEnd));
    file->close();
    return true;
  } catch (const Failure& failure) {
    const bool noFolder = createsNothing_ && (failure.kind() == FailureKind::fileNotFound ||
                                              failure.kind() == FailureKind::pathNotFound);
    errors_ += std::string(kPrefix) +
               (noFolder ? "no line is added to " : "cannot add the night's line to ") +
               shownInLogs(kNights) + ": " +
               (noFolder ? std::string(kLogsFolder) + " does not exist, and " + notMade
                         : troubleOf(failure)) +
               "\n";
    return false;
  }
}

// Whether anything of the night's name is in logs/ already.
bool NightRun::taken(const std::string& name) const {
  for (const char* ending : {".OUT", ".LOG", ".JNL"}) {
    if (platform_.files.exists(inLogs(name + ending))) {
      return true;
    }
  }
  return false;
}

// Creates `name` in logs/, which must be new, and writes it with `write`; a file cut short by
// a failure is removed again, and the failure raised. False when the name was taken meanwhile.
bool NightRun::writeNew(const std::string& name, const std::function<void(OutputFile&)>& write) {
  std::unique_ptr<OutputFile> file = files_.createNew(inLogs(name));
  if (!file) {
    return false;
  }
  try {
    write(*file);
  } catch (const Failure& failure) {
    // Closed first: Windows removes no file that is open without delete sharing.
    file.reset();
    try {
      removeInLogs(name);
    } catch (const Failure&) {
      throw Failure(failure.kind(),
                    troubleOf(failure) + "; " + shownInLogs(name) + " is left cut short");
    }
    throw;
  }
  kept_.push_back(shownInLogs(name));
  return true;
}

// The pieces under the first name from `base` on (NightNames::numbered) of which no file is in
// logs/: all of them, or none. When a file of the name was taken between the look and the
// creation, the name's files go again and the next name is taken. Returns the name.
std::string NightRun::fileUnder(const std::string& base, const std::vector<Piece>& pieces) {
  for (int number = 1;; ++number) {
    const std::string name = NightNames::numbered(base, number);
    if (taken(name)) {
      continue;
    }
    std::size_t filed = 0;
    while (filed < pieces.size() && writeNew(name + pieces[filed].ending, pieces[filed].write)) {
      ++filed;
      if (name_.empty()) {
        // The night goes by this name once a file of it is filed.
        name_ = name;
      }
    }
    if (filed == pieces.size()) {
      return name;
    }
    for (std::size_t piece = 0; piece < filed; ++piece) {
      removeInLogs(name + pieces[piece].ending);
      kept_.pop_back();
    }
    if (name_ == name) {
      name_.clear();
    }
  }
}

// Writes every byte of the program's own file `name` (a journal, a kept log) into `to`, read by
// position, which a stop does not cut short.
void NightRun::copyFixed(const std::string& name, OutputFile& to) {
  const std::unique_ptr<SharedFile> source = files_.openFixedReadOnly(name);
  const ReadAt read = [&source](std::int64_t offset, std::span<unsigned char> piece) {
    return source->readAt(offset, piece);
  };
  copyInto(read, to, nullptr);
}

// The output under the night's first free name, and beside it the copy of the log the run
// wrote, copied from the held descriptor, never moved, so that the lock stays with the log; and
// the copy of the journal the run wrote, which stays in the board's folder as the last night's
// for the next run and for ratiomon-undo.
void NightRun::fileOutput(const std::string& date, int status) {
  const std::string output = hostLines(output_, platform_.host.lineEnd);
  std::vector<Piece> pieces{{".OUT", [&output](OutputFile& file) {
                               file.write(output);
                               file.close();
                             }}};
  if (logBegun_ && held_) {
    pieces.push_back({".LOG", [this](OutputFile& file) {
                        const ReadAt read = [this](std::int64_t offset,
                                                   std::span<unsigned char> piece) {
                          return held_->readAt(offset, piece);
                        };
                        copyInto(read, file, nullptr);
                      }});
  }
  if (journalBegun_) {
    pieces.push_back(
        {".JNL", [this](OutputFile& file) { copyFixed(JournalFile::kRunFileName, file); }});
  }
  fileUnder(NightNames::night(date, status), pieces);
  // The log comes first in the list, as the night's record.
  if (logBegun_ && held_) {
    std::rotate(kept_.begin(), kept_.begin() + 1, kept_.begin() + 2);
  }
}

// RATIOUNF.LOG and RATIOUNF.JNL, the logs and the journals that runs found unfinished and kept,
// moved into logs/ beside the night under one name of their own: each copied whole, then
// removed from the board's folder. Only a run that holds the lock adds to them, and the nightly
// holds it. Anything but a file in the place of one (a device, a FIFO) holds nothing kept, and
// is left where it is.
void NightRun::moveUnfinished(const std::string& date) {
  std::vector<std::string> found;
  std::vector<Piece> pieces;
  struct Kept {
    const char* name;
    const char* ending;
  };
  for (const Kept kept :
       {Kept{RunLog::kKeptFileName, ".LOG"}, Kept{JournalFile::kKeptFileName, ".JNL"}}) {
    const std::string name = kept.name;
    if (platform_.files.exists(name) &&
        files_.inspectLog(name)->identity().kind == FileIdentity::Kind::regular) {
      found.push_back(name);
      pieces.push_back({kept.ending, [this, name](OutputFile& file) { copyFixed(name, file); }});
    }
  }
  if (found.empty()) {
    return;
  }
  fileUnder(NightNames::unfinished(date), pieces);
  for (const std::string& name : found) {
    platform_.folders.remove(name);
    files_.removed(name);
  }
}

// Removes a file of logs/; the night's files forget it, so that a file made after it that the
// system gives its number is not taken for it.
void NightRun::removeInLogs(const std::string& name) {
  platform_.folders.remove(inLogs(name));
  files_.removed(inLogs(name));
}

// A failure's words for the sysop; a second name for a file the night has open says which.
std::string NightRun::troubleOf(const Failure& failure) const {
  if (failure.kind() == FailureKind::sameFile && files_.clash()) {
    const DistinctFiles::Clash& clash = *files_.clash();
    return "it is one file with " +
           (clash.firstIsPath ? "the user file " + causes::shown(clash.first)
                              : causes::shown(clash.first)) +
           ", which the night has open";
  }
  return reasonOf(failure);
}

std::string NightRun::verdict(int status) const {
  if (refusal_) {
    return refusal_->verdict;
  }
  if (platform_.stop.raised()) {
    return "stopped by " + stopCause(platform_.stop);
  }
  switch (status) {
    case ExitStatus::kGood:
      return "good";
    case ExitStatus::kWarned:
      return "a warning";
    default:
      return "failed";
  }
}

// A name in logs/ as the system writes paths.
std::string NightRun::shownInLogs(const std::string& name) const {
  return std::string(kLogsFolder) + (platform_.host.dosPaths ? "\\" : "/") + name;
}

int nightlyOnSystem(int argc, const char* const argv[]) {
  SystemPlatform system;
  const HostConventions host = SystemPlatform::conventions();
  const CommandLine commandLine(
      "ratiomon-nightly",
      "One night of ratiomon over the board in BOARD-FOLDER, for cron, a systemd timer or\n"
      "Task Scheduler: it runs the walk with no keyboard, files the log, the output and\n"
      "the journal (the night's undo, for ratiomon-undo) in logs/ under the date of the\n"
      "log's header, and adds a line to logs/NIGHTS.TXT for every night, a refused or a\n"
      "failed one too. Another run in the folder refuses it.",
      host,
      {.operand = "BOARD-FOLDER",
       .option = "--keep-copy",
       .optionWhat = "also keep a whole copy of the user file in logs/BEFORE.DAT",
       .statuses = "  0    the walk went to the end of the user file, and the night is filed\n"
                   "  3    the same, with a warning in the night's output\n"
                   "  1    the run failed, another run held the folder, or the night could not\n"
                   "       be filed; the night's output follows on standard error\n"});
  CommandLine::Given given;
  if (const std::optional<int> answered = commandLine.answer(
          commandLine.read(argc, argv, &given),
          [&system](std::string_view text) { return system.writeOutput(text); },
          [&system](std::string_view text) { system.writeError(text); })) {
    return *answered;
  }
  int status = ExitStatus::kFailed;
  bool stopped = false;
  {
    // From here until the night is filed a stop asks the night to end, and is not the end.
    StopSession session(system.stop());
    try {
      system.enterFolder(given.operand);
    } catch (const Failure& failure) {
      system.writeError(CauseText::wrapped(std::string(kPrefix) +
                                               "cannot change to the board's folder " +
                                               causes::shown(given.operand, host.oemNames) + ": " +
                                               reasonOf(failure) + "; no run tonight\n",
                                           system.errorColumns()));
      return ExitStatus::kFailed;
    }
    NightPlatform platform{system.files(), system.folderChanges(), system.clock(), system.stop(),
                           host};
    NightRun night(platform, SystemPlatform::currentFolder(), given.option);
    status = night.run();
    stopped = night.stopped();
    system.writeError(night.errors());
  }
  // The night is filed: a stop ends the process as it asked.
  if (stopped) {
    endByStop(system.stop());
  }
  return status;
}

}  // namespace ratiomon

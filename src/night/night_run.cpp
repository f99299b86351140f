#include "night/night_run.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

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
    : platform_(platform), folder_(std::move(folder)), keepCopy_(keepCopy) {}

NightRun::~NightRun() = default;

int NightRun::run() {
  try {
    platform_.folders.makeFolder(kLogsFolder);
  } catch (const Failure& failure) {
    errors_ = std::string(kPrefix) + "cannot make " + kLogsFolder + " in " + folder_ + ": " +
              reasonOf(failure) + "; no run tonight\n";
    return ExitStatus::kFailed;
  }
  takeLock();
  int status = ExitStatus::kFailed;
  if (refusal_) {
    status = refuse();
  } else if (!platform_.stop.raised()) {
    std::optional<ReadConfig> config;
    bool go = true;
    if (keepCopy_) {
      config = ReadConfig::from(platform_.files);
      go = !config->settings || keepCopy(config->settings->userFilePath);
    }
    if (go && !platform_.stop.raised()) {
      status = walk(config ? &*config : nullptr);
    }
  }
  file(status);
  // The lock goes only now, with the night filed.
  held_.reset();
  return status;
}

// The lock first, before anything is read or copied. A log the nightly cannot open, or a lock
// that fails for another reason than another run, is left to the run, which meets it itself
// and says so in its own words.
void NightRun::takeLock() {
  try {
    held_ = platform_.files.openLog(RunLog::kFileName);
  } catch (const Failure&) {
    return;
  }
  try {
    locked_ = !held_->regular() || held_->lock();
  } catch (const Failure& failure) {
    if (failure.kind() == FailureKind::permissionDenied) {
      refusal_ = failure;
    } else {
      lockFailure_ = failure;
    }
  }
}

// In the run's own words for a run refused by the lock.
int NightRun::refuse() {
  RunDiagnosis diagnosis;
  diagnosis.fault =
      RunDiagnosis::Fault{RunStep::lockLog, refusal_->kind(), std::string(refusal_->reason())};
  output_ += std::string(kPrefix) +
             CauseText::failure(diagnosis, CauseText::Teller::run, platform_.host) + "\n";
  return ExitStatus::kFailed;
}

bool NightRun::keepCopy(const std::string& userFile) {
  // A missing user file is created empty by the run: there is nothing to keep.
  if (!platform_.files.exists(userFile)) {
    return true;
  }
  std::string trouble;
  try {
    const std::unique_ptr<SharedFile> source = platform_.files.openReadOnly(userFile);
    const std::unique_ptr<OutputFile> copy = platform_.files.createOutput(inLogs(kNewCopy));
    const ReadAt read = [&source](std::int64_t offset, std::span<unsigned char> piece) {
      return source->readAt(offset, piece);
    };
    if (copyInto(read, *copy, &platform_.stop)) {
      platform_.folders.replace(inLogs(kNewCopy), inLogs(kCopy));
      return true;
    }
    trouble = "a stop came while it was written";
  } catch (const Failure& failure) {
    trouble = reasonOf(failure);
  }
  try {
    platform_.folders.remove(inLogs(kNewCopy));
  } catch (const Failure&) {
    // Written over by the next night's copy.
  }
  output_ += std::string(kPrefix) + "cannot keep a copy of the user file " +
             causes::shown(userFile) + " in " + shownInLogs(kCopy) + ": " + trouble +
             "; no run tonight, and the last copy stays as it was\n";
  return false;
}

int NightRun::walk(const ReadConfig* config) {
  NightFiles files(platform_.files, held_.get(), locked_, lockFailure_, config);
  DateKeepingClock clock(platform_.clock);
  PlainDisplay display("\n", [this](std::string_view text) { output_ += text; });
  NoKeyboard keyboard;
  OutputConsole console(output_);
  RunPlatform platform{files, display, keyboard, console, clock, platform_.stop};
  CheckerRun checker(platform);
  const int status = checker.run();
  // Nobody sees the screen: the cause of a failure is told in any case.
  const ErrorNotes notes = runNotes(checker, platform_.host, true, std::nullopt);
  output_ += notes.text();
  logBegun_ = files.logBegun();
  logDate_ = clock.date();
  return notes.status(status);
}

// A failure here is the nightly's own: the night's status becomes 1 and the sysop is told what
// was kept and what was not. The line in NIGHTS.TXT is tried in any case.
void NightRun::file(int& status) {
  const std::string date =
      NightNames::date(logBegun_ && logDate_ ? *logDate_ : platform_.clock.today());
  std::string trouble;
  try {
    fileOutput(date, status);
    moveUnfinished(date);
  } catch (const Failure& failure) {
    trouble = reasonOf(failure);
    if (!platform_.stop.raised()) {
      status = ExitStatus::kFailed;
    }
  }
  // A stop that came while the night was filed is the night's end too; one that comes after
  // its line is written changes nothing, so that the line and the status agree.
  if (platform_.stop.raised()) {
    status = stoppedExitStatus(platform_.stop);
    stopped_ = true;
  }
  std::string said = verdict(status);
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
  const std::string name = name_.empty() ? NightNames::night(date, status) : name_;
  try {
    const std::unique_ptr<OutputFile> nights = platform_.files.openAppend(inLogs(kNights));
    nights->write(
        hostLines(NightNames::line(name, status, said, kept) + "\n", platform_.host.lineEnd));
    nights->close();
  } catch (const Failure& failure) {
    if (!platform_.stop.raised()) {
      status = ExitStatus::kFailed;
    }
    errors_ += std::string(kPrefix) + "cannot add the night's line to " + shownInLogs(kNights) +
               ": " + reasonOf(failure) + "\n";
  }
  if (status != ExitStatus::kGood) {
    errors_ += std::string(kPrefix) + "the night in " + folder_ + " ended with status " +
               std::to_string(status) + " (" + said + "); kept " + kept + "\n" + output_;
  }
}

// Whether anything of the night's name is in logs/ already.
bool NightRun::taken(const std::string& name) const {
  return platform_.files.exists(inLogs(name + ".OUT")) ||
         platform_.files.exists(inLogs(name + ".LOG"));
}

// Creates `name` in logs/, which must be new, and writes it with `write`; a file cut short by
// a failure is removed again, and the failure raised. False when the name was taken meanwhile.
bool NightRun::writeNew(const std::string& name, const std::function<void(OutputFile&)>& write) {
  const std::unique_ptr<OutputFile> file = platform_.folders.createNew(inLogs(name));
  if (!file) {
    return false;
  }
  try {
    write(*file);
  } catch (const Failure&) {
    try {
      platform_.folders.remove(inLogs(name));
    } catch (const Failure&) {
      // Left as far as it was written; its name is taken all the same.
    }
    throw;
  }
  kept_.push_back(shownInLogs(name));
  return true;
}

// The output under the night's first free name, then beside it the copy of the log the run
// wrote: copied from the held descriptor, never moved, so that the lock stays with the log.
void NightRun::fileOutput(const std::string& date, int status) {
  const std::string base = NightNames::night(date, status);
  const std::string output = hostLines(output_, platform_.host.lineEnd);
  for (int number = 1; name_.empty(); ++number) {
    const std::string name = NightNames::numbered(base, number);
    if (!taken(name) && writeNew(name + ".OUT", [&output](OutputFile& file) {
          file.write(output);
          file.close();
        })) {
      name_ = name;
    }
  }
  if (!logBegun_ || !held_) {
    return;
  }
  const ReadAt read = [this](std::int64_t offset, std::span<unsigned char> piece) {
    return held_->readAt(offset, piece);
  };
  if (!writeNew(name_ + ".LOG", [&read](OutputFile& file) { copyInto(read, file, nullptr); })) {
    throw Failure(FailureKind::permissionDenied,
                  "another file took the name " + shownInLogs(name_ + ".LOG"));
  }
  // The log comes first in the list, as the night's record.
  std::rotate(kept_.rbegin(), kept_.rbegin() + 1, kept_.rend());
}

// RATIOUNF.LOG, the logs that runs found unfinished and kept, moved into logs/ beside the
// night: copied whole under a name of its own, then removed from the board's folder. Only a run
// that holds the lock adds to it, and the nightly holds it.
void NightRun::moveUnfinished(const std::string& date) {
  if (!platform_.files.exists(RunLog::kKeptFileName)) {
    return;
  }
  const std::unique_ptr<SharedFile> source = platform_.files.openReadOnly(RunLog::kKeptFileName);
  const ReadAt read = [&source](std::int64_t offset, std::span<unsigned char> piece) {
    return source->readAt(offset, piece);
  };
  const std::string base = NightNames::unfinished(date);
  bool moved = false;
  for (int number = 1; !moved; ++number) {
    const std::string name = NightNames::numbered(base, number) + ".LOG";
    moved = !platform_.files.exists(inLogs(name)) &&
            writeNew(name, [&read](OutputFile& file) { copyInto(read, file, nullptr); });
  }
  source->close();
  platform_.folders.remove(RunLog::kKeptFileName);
}

std::string NightRun::verdict(int status) const {
  if (refusal_) {
    const std::string holder = holderOf(*refusal_);
    return "refused: a run in progress" + (holder.empty() ? "" : ", " + holder);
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
      "Task Scheduler: it runs the walk with no keyboard, files the log and the output in\n"
      "logs/ under the date of the log's header, and adds a line to logs/NIGHTS.TXT for\n"
      "every night, a refused or a failed one too. Another run in the folder refuses it.",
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

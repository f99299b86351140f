#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "night/night_files.h"
#include "night/night_platform.h"
#include "platform/contracts/log_file.h"
#include "run/diagnosis/cause_text.h"
#include "run/diagnosis/run_diagnosis.h"
#include "run/distinct_files.h"
#include "runtime/failure.h"
#include "runtime/run_step.h"

namespace ratiomon {

// One night of ratiomon over the board in the current folder, in this process, the same way
// from cron, a systemd timer, Task Scheduler or a sysop's hand:
//
//  1. A night by root first makes sure that no other user could have planted a name it takes:
//     the board's folder and the folders above it, logs/ and logs/NIGHTS.TXT are asked as a run
//     asks of its start folder. Where one could, the night is refused before it makes or opens
//     anything; it adds its line only to a logs/NIGHTS.TXT that is there already.
//  2. It makes logs/ and opens and locks RATIOMON.LOG, the lock a run takes, and holds it
//     until the night is filed. When another run holds it, the night is refused: nothing in
//     the folder is changed.
//  3. With keepCopy, it keeps a whole copy of the user file as it is before the run in
//     logs/BEFORE.DAT, written to a new logs/BEFORE.NEW first and put in its place only once it
//     is whole; when it cannot, there is no run, and the last good copy stays. A night by root
//     first asks of RATIOMON.CFG and of the user file's path what the run asks, and is refused
//     as the run would be.
//  4. It runs the walk (CheckerRun) with no keyboard, as with standard input from the null
//     device, over the real files but for the held log, which the run is handed. Its output
//     is kept: the final screen as text, then the cause and warning lines a run writes.
//  5. It files the night in logs/ under the date of the log's header (NightNames): the output
//     always, as NAME.OUT; a copy of the log as NAME.LOG when the run wrote one (copied, never
//     moved: the lock stays with it); a copy of the journal as NAME.JNL when the run began one,
//     the night's undo for ratiomon-undo (RATIOMON.JNL stays, the last night's, for the next
//     run's mend and for an undo without a journal named); a RATIOUNF.LOG and a RATIOUNF.JNL
//     that the folder holds moved beside them. No file is written over, and one cut short by a
//     failure is removed again. Then one line in logs/NIGHTS.TXT, appended whole, for this night
//     whatever it was.
//
// Every file of the night and of its run is opened through one DistinctFiles, by the rules of
// fixed names: no link another user planted is followed, and no file is taken under two names.
// A stop (TERM, INT, HUP; Ctrl-C or a closed console on Windows) ends the walk as it ends a
// run, or the copy before it; the night is filed all the same, and its status is the stop's.
class NightRun {
 public:
  static constexpr const char* kLogsFolder = "logs";

  // `folder` is the board's folder as the system names it, for what the sysop is told.
  NightRun(NightPlatform& platform, std::string folder, bool keepCopy);
  ~NightRun();
  NightRun(const NightRun&) = delete;
  NightRun& operator=(const NightRun&) = delete;

  // The whole night. Returns its status: the run's (ExitStatus, with its warnings), 1 for a
  // refused night and for one the nightly could not keep or file, or the stop's exit status
  // (stoppedExitStatus) after a stop.
  int run();

  // What the sysop is told on standard error afterwards, lines ending in "\n": nothing after a
  // good night; otherwise a line with the status and what was kept, then the night's output.
  const std::string& errors() const { return errors_; }

  // Whether a stop ended the night, as its line in NIGHTS.TXT says: the process is to end by it.
  bool stopped() const { return stopped_; }

 private:
  // A night refused before its run: why, in the words of the run (or of the nightly, for its
  // own refusals of a night by root), and what its line says.
  struct Refusal {
    RunDiagnosis diagnosis;
    CauseText::Teller teller;
    std::string verdict;
  };
  // A file of a night's name: the ending of its name, and what writes it.
  struct Piece {
    const char* ending;
    std::function<void(OutputFile&)> write;
  };

  bool refusedAsRoot(std::optional<UntrustedPlace> place, RunStep step);
  void refuseClash(const Failure& failure, const std::optional<LeechSettings>& settings);
  void takeLock();
  bool mayCopy(const ReadConfig& config);
  bool keepCopy(const ReadConfig& config);
  int walk();
  void file(int& status);
  bool fileLine(const std::string& name, int status, const std::string& said,
                const std::string& kept);
  std::string fileUnder(const std::string& base, const std::vector<Piece>& pieces);
  void copyFixed(const std::string& name, OutputFile& to);
  void fileOutput(const std::string& date, int status);
  void moveUnfinished(const std::string& date);
  bool taken(const std::string& name) const;
  bool writeNew(const std::string& name, const std::function<void(OutputFile&)>& write);
  void removeInLogs(const std::string& name);
  std::string troubleOf(const Failure& failure) const;
  std::string verdict(int status) const;
  std::string shownInLogs(const std::string& name) const;

  NightPlatform& platform_;
  std::string folder_;
  bool keepCopy_;
  NightFiles nightFiles_;
  DistinctFiles files_;  // over nightFiles_: every open of the night and of its run
  std::unique_ptr<LogFile> held_;
  bool locked_ = false;
  std::optional<Failure> lockFailure_;
  std::optional<Refusal> refusal_;
  bool createsNothing_ = false;  // refused as root where another user could plant a name
  std::optional<ReadConfig> config_;
  bool logBegun_ = false;
  bool journalBegun_ = false;
  std::optional<CalendarDate> logDate_;
  int runStatus_ = 0;
  std::string output_;
  std::string name_;               // the night's name in logs/, once its output is filed
  std::vector<std::string> kept_;  // what was filed, as the sysop is told
  std::string errors_;
  bool stopped_ = false;
};

// The program, given main's arguments: the board's folder, and --keep-copy before or after
// it; --help and --version (and /? on Windows) get their text on standard output and 0; any
// other command line gets the usage line on standard error and 2. Otherwise the night in that
// folder, with the stop handlers of StopSession in place until it is filed; a folder it cannot
// enter, or a logs/ it cannot make there, is said on standard error with status 1, and no line
// can be filed. Then, after a stop, the process ends by that stop (endByStop).
int nightlyOnSystem(int argc, const char* const argv[]);

}  // namespace ratiomon

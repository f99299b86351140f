#include "run/preview_run.h"

#include <string>

#include "platform/contracts/stop_signals.h"
#include "platform/contracts/system_platform.h"
#include "run/checker_run.h"
#include "run/command_line.h"
#include "run/diagnosis/advice_facts.h"
#include "run/diagnosis/cause_text.h"
#include "run/error_notes.h"

namespace ratiomon {

namespace {

// Standard output carries the log, so nothing is drawn.
class NoDisplay final : public Display {
 public:
  void update(const ScreenFrame&) override {}
  // False makes the walk pass each record to the status screen as unseen.
  bool wantsFrame() override { return false; }
  void flush(const ScreenFrame&) override {}
  void release(const ScreenFrame&) override {}
};

// A preview walks the whole file: no key ever stops it.
class NoKeyboard final : public Keyboard {
 public:
  std::string readKey() override { return {}; }
};

class NoStopRequest final : public StopRequest {
 public:
  bool requested() override { return false; }
};

// The failure report goes with the trap message to the error output, never into the log, and
// no key is awaited.
class ErrorConsole final : public Console {
 public:
  explicit ErrorConsole(const ErrorOutput& errors) : errors_(errors) {}
  bool interactive() override { return false; }
  void write(std::string_view text) override { errors_(text); }
  void waitForKey() override {}

 private:
  // Held by reference, so the function must outlive the console.
  const ErrorOutput& errors_;
};

}  // namespace

int runPreview(FileSystem& files, Clock& clock, PreviewFileSystem::LogOutput logOutput,
               const ErrorOutput& errors, const HostConventions& host,
               const LearnFromSystem& learn) {
  PreviewFileSystem previewFiles(files, std::move(logOutput));
  NoDisplay display;
  NoKeyboard keyboard;
  ErrorConsole console(errors);
  NoStopRequest stop;
  RunPlatform platform{previewFiles, display, keyboard, console, clock, stop};
  CheckerRun run(platform);
  const int status = run.run();

  RunDiagnosis diagnosis = run.diagnosis();
  diagnosis.userFileLength = previewFiles.userFileLength();
  learn(diagnosis);
  ErrorNotes notes("ratiomon-preview: ");
  if (run.trapFired()) {
    notes.line(run.trapMessage());
    notes.cause(CauseText::failure(diagnosis, CauseText::Teller::preview, host));
  }
  for (const std::string& note : CauseText::notes(diagnosis, host)) {
    notes.note(note);
  }
  for (const std::string& warning :
       CauseText::warnings(diagnosis, CauseText::Teller::preview, host)) {
    notes.warn("warning: " + warning);
  }
  if (run.logKept() != RunLog::Kept::no) {
    notes.warn("warning: " + CauseText::keptLog(CauseText::Teller::preview,
                                                run.logKept() == RunLog::Kept::foundKept, false));
  }
  for (const MendReport& mend : run.mends()) {
    notes.warnLines(CauseText::mend(mend, CauseText::Teller::preview));
  }
  if (!notes.empty()) {
    errors(notes.text());
  }
  return notes.status(status);
}

int previewOnSystem(int argc, const char* const argv[]) {
  SystemPlatform system;
  const int columns = system.errorColumns();
  const ErrorOutput errors = [&system, columns](std::string_view text) {
    system.writeError(CauseText::wrapped(text, columns));
  };
  const CommandLine commandLine("ratiomon-preview",
                                "Started in the folder that holds RATIOMON.CFG, it prints the\n"
                                "RATIOMON.LOG that ratiomon would write now, and changes nothing.\n"
                                "Its exit status is the one that run would have (keys on its\n"
                                "standard input aside).",
                                SystemPlatform::conventions());
  switch (commandLine.read(argc, argv)) {
    case CommandLine::Request::run:
      break;
    case CommandLine::Request::help:
      return system.writeOutput(commandLine.helpText()) ? kPreviewDone : kPreviewTrapFired;
    case CommandLine::Request::version:
      return system.writeOutput(commandLine.versionText()) ? kPreviewDone : kPreviewTrapFired;
    case CommandLine::Request::refused:
      errors(commandLine.usageLine());
      return kPreviewUsage;
  }
  // A stop ends the preview at once, as it always did, but first says that what it printed is
  // cut short: standard output then holds a log that stops anywhere, and no summary or word on
  // standard error would tell so. Once all is written, a stop cuts nothing.
  noteStopsOnError(
      CauseText::wrapped("ratiomon-preview: " + CauseText::stoppedPreview() + "\n", columns));
  const int status = runPreview(
      system.files(), system.clock(), [&system] { return system.standardOutput(); }, errors,
      SystemPlatform::conventions(), gatherAdviceFacts);
  noteStopsOnError({});
  // Double-clicked, the preview's window would close on its log before it could be read.
  // A stop that ends that wait (Ctrl-C, a closed window) ends the preview as it ends a run
  // that has written its summary: only the status tells of it.
  system.keepFinalOutput();
  endByStop(system.stop());
  return status;
}

}  // namespace ratiomon

#include "run/system_run.h"

#include <string>

#include "platform/contracts/operator_session.h"
#include "platform/contracts/system_platform.h"
#include "run/checker_run.h"
#include "run/diagnosis/advice_facts.h"
#include "run/diagnosis/cause_text.h"

namespace ratiomon {

int runOnSystem(int argc) {
  SystemPlatform system;
  if (argc > 1) {
    system.writeError(kRunUsageLine);
    return kRunUsage;
  }
  OperatorSession session(system.clock(), system.stop());
  RunPlatform platform{system.files(),    session.display(), session.keyboard(),
                       session.console(), system.clock(),    system.stop()};
  CheckerRun run(platform);
  const int status = run.run();

  // The display has handed the terminal back, so these lines come below the final screen;
  // the session still holds off SIGPIPE and SIGXFSZ, so a standard error that takes nothing
  // costs nothing. On a terminal the trap's message is in front of the sysop; elsewhere nobody
  // sees the screen, and the mail of a scheduled run should say what to mend.
  const HostConventions host = SystemPlatform::conventions();
  std::string notes;
  // A run refused because another holds the log is most likely a sysop's hand run beside a
  // scheduled one: its cause is told on a terminal too, where the trap's message says too little.
  if (run.trapFired() && (!system.errorIsTerminal() || run.logHeldByAnother())) {
    RunDiagnosis diagnosis = run.diagnosis();
    gatherAdviceFacts(diagnosis);
    notes += "ratiomon: " + CauseText::failure(diagnosis, CauseText::Teller::run, host) + "\n";
  }
  if (const auto unwritten = run.unwrittenRecord(); unwritten && !system.errorIsTerminal()) {
    notes += "ratiomon: " + CauseText::unwrittenRecord(*unwritten) + "\n";
  }
  if (run.logKept()) {
    notes += "ratiomon: warning: " + CauseText::keptLog() + "\n";
  }
  if (run.logUnlocked()) {
    notes += "ratiomon: warning: " + CauseText::unlockedLog() + "\n";
  }
  if (const auto window = session.display().clippedWindow()) {
    notes += "ratiomon: " + CauseText::smallWindow(window->columns, window->rows, host) + "\n";
  }
  if (!notes.empty()) {
    system.writeError(CauseText::wrapped(notes, system.errorColumns()));
  }
  session.keepFinalScreen();
  return status;
}

}  // namespace ratiomon

#include "run/run_notes.h"

#include <string>

#include "run/diagnosis/advice_facts.h"
#include "run/diagnosis/cause_text.h"

namespace ratiomon {

ErrorNotes runNotes(const CheckerRun& run, const HostConventions& host, bool causeAlways,
                    const std::optional<Display::Window>& clipped) {
  RunDiagnosis diagnosis = run.diagnosis();
  gatherAdviceFacts(diagnosis);
  ErrorNotes notes("ratiomon: ");
  // A run refused because another holds the log is most likely a sysop's hand run beside a
  // scheduled one, and one refused to keep the board's files safe (root where another user could
  // plant a name, one file under two names) asks for a change the trap's message cannot name:
  // their causes are told on a terminal too.
  if (run.trapFired() && (causeAlways || run.refusedForSafety())) {
    notes.cause(CauseText::failure(diagnosis, CauseText::Teller::run, host));
  }
  // What the run took as it was but most likely was not meant (a setting that defeats the
  // rules, a run over no users) looks like a good night on the screen. The preview warns of the
  // same, so that its status is the run's.
  for (const std::string& warning : CauseText::warnings(diagnosis, CauseText::Teller::run, host)) {
    notes.warn("warning: " + warning);
  }
  if (const auto unwritten = run.unwrittenRecord()) {
    notes.warn(CauseText::unwrittenRecord(*unwritten));
  }
  if (run.logKept() != RunLog::Kept::no) {
    notes.warn("warning: " + CauseText::keptLog(CauseText::Teller::run,
                                                run.logKept() == RunLog::Kept::foundKept,
                                                run.logLeftAfterKeep()));
  }
  for (const MendReport& mend : run.mends()) {
    notes.warnLines(CauseText::mend(mend, CauseText::Teller::run));
  }
  if (run.logUnlocked()) {
    notes.warn("warning: " + CauseText::unlockedLog());
  }
  if (clipped) {
    notes.warn(CauseText::smallWindow(clipped->columns, clipped->rows, host));
  }
  return notes;
}

}  // namespace ratiomon

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/leech_settings.h"
#include "files/settings_trace.h"
#include "platform/contracts/untrusted_place.h"
#include "run/distinct_files.h"
#include "runtime/failure_kind.h"
#include "runtime/run_step.h"

namespace ratiomon {

// What a finished run knows about how it went, beyond what its screen and log say: the failure
// that fired its trap, where it came, and what had been read by then. CauseText turns it into
// words for a sysop who sees no screen.
struct RunDiagnosis {
  // The failure that fired the trap: the step it came in, its kind, and the system's words
  // for it when the system refused something.
  struct Fault {
    RunStep step = RunStep::openConfig;
    FailureKind kind = FailureKind::illegalFunctionCall;
    std::string reason;
  };

  std::optional<Fault> fault;  // nothing when no trap fired
  SettingsTrace config;        // the configuration as far as it was read
  LeechSettings settings;      // in force only once config.taken is SettingsTrace::kLines
  float recordNumber = 0;      // the record in progress, or the last one; 0 before the walk
  // The user file's length when the users were counted; nothing before that.
  std::optional<std::int64_t> userFileLength;
  // The user file was missing when the run opened it, so the run created it empty (in a
  // preview: a run would).
  bool userFileCreated = false;
  // What the caller learnt from the system after the run, for the advice: the folder it ran
  // in (empty when unknown), a file that stands there in place of a missing RATIOMON.CFG
  // (Notepad's "RATIOMON.CFG.txt"; empty when none), and whether the user file carries the
  // read-only attribute.
  std::string folder;
  std::string configLookalike;
  bool userFileReadOnly = false;
  // Names that differ only in case from the one asked for, on a system that tells them apart:
  // a file beside a missing RATIOMON.CFG, and one beside a user file that was missing or is
  // empty (empty when none).
  std::string configOtherCase;
  std::string userFileOtherCase;
  // The drive ("Q:") that a user file's path names and the system does not have; empty when
  // it has it or the path names none.
  std::string missingDrive;
  // The owner of a RATIOMON.LOG this user was refused, when it is another user.
  std::string logOwner;
  // A run by root refused where another user could have planted a name: the place.
  std::optional<UntrustedPlace> untrusted;
  // One file opened under two names, refused at the second.
  std::optional<DistinctFiles::Clash> clash;

  // The journal file a mend was looking at when the trap fired, and the user file its header
  // names (empty when none, or before its header was read).
  std::string mendingJournal;
  std::string journalUserFile;

  bool settingsLoaded() const { return config.taken == SettingsTrace::kLines; }
};

}  // namespace ratiomon

#pragma once

#include <functional>
#include <string_view>

#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "platform/contracts/host_conventions.h"
#include "run/diagnosis/run_diagnosis.h"
#include "run/preview_file_system.h"
#include "runtime/exit_status.h"

namespace ratiomon {

// ratiomon-preview: the checker's own run over a PreviewFileSystem, so the rules, the record
// codec and the log are the run's and nothing is written but the log, to standard output. It
// also asks, without writing, whether a run could write the files it writes. Its exit status is
// the one a run would have now (ExitStatus), so that a script can ask it first.
inline constexpr int kPreviewDone = ExitStatus::kGood;         // a run would succeed
inline constexpr int kPreviewTrapFired = ExitStatus::kFailed;  // a run would show a trap's message
inline constexpr int kPreviewUsage = ExitStatus::kUsage;       // it was given an argument
inline constexpr int kPreviewWarned = ExitStatus::kWarned;     // with a warning on standard error

// Where a preview's messages go, a text at a time.
using ErrorOutput = std::function<void(std::string_view)>;

// One preview over `files`: the log goes to the output `logOutput` makes. To `errors` go, each
// line ending with "\n": the failure report, should one follow a trap; the message of a trap
// that fired and then its cause ("ratiomon-preview: " and CauseText::failure); then each note
// ("ratiomon-preview: note: ", CauseText::notes), which changes no status; then each warning
// ("ratiomon-preview: warning: " and the text, through ErrorNotes::warn), the run's own list
// (CauseText::warnings), so that the status is the one a run would have, with advice
// as `host` has it and with what `learn` adds to the run's diagnosis from the system. No
// screen, no keys, no stop request. Returns kPreviewDone, kPreviewTrapFired or kPreviewWarned.
using LearnFromSystem = std::function<void(RunDiagnosis&)>;
int runPreview(FileSystem& files, Clock& clock, PreviewFileSystem::LogOutput logOutput,
               const ErrorOutput& errors, const HostConventions& host,
               const LearnFromSystem& learn);

// The program, given main's arguments: --help and --version (and /? on Windows) get their text
// on standard output and kPreviewDone; any other argument gets the usage line on standard error
// and kPreviewUsage; otherwise a preview with the real files, the system date, standard output
// and standard error, its lines wrapped to the width of a console or terminal it is shown in,
// and then a console window that would close with it kept open as the run's is
// (SystemPlatform::keepFinalOutput). A stop before all is written ends it at once, after a line
// on standard error that its output is cut short (CauseText::stoppedPreview, noteStopsOnError);
// one in the closing wait ends it as it ends a run.
int previewOnSystem(int argc, const char* const argv[]);

}  // namespace ratiomon

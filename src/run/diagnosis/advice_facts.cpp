#include "run/diagnosis/advice_facts.h"

#include <string>

#include "platform/contracts/system_platform.h"
#include "run/checker_run.h"

namespace ratiomon {

void gatherAdviceFacts(RunDiagnosis& diagnosis) {
  if (!diagnosis.fault) {
    return;
  }
  if (diagnosis.fault->step == RunStep::openConfig) {
    diagnosis.folder = SystemPlatform::currentFolder();
    // Notepad adds ".txt" to a name typed without double quotes; Explorer, hiding known
    // extensions, then shows the file as RATIOMON.CFG.
    const std::string config(CheckerRun::kConfigFileName);
    for (const std::string& name : {config + ".txt", config + ".TXT"}) {
      if (SystemPlatform::fileExists(name)) {
        diagnosis.configLookalike = name;
        break;
      }
    }
  }
  if (diagnosis.fault->step == RunStep::openUserFile &&
      diagnosis.fault->kind == FailureKind::permissionDenied) {
    diagnosis.userFileReadOnly =
        SystemPlatform::hasReadOnlyAttribute(diagnosis.settings.userFilePath);
  }
}

}  // namespace ratiomon

#include "run/diagnosis/advice_facts.h"

#include <string>

#include "platform/contracts/system_platform.h"
#include "report/run_log.h"
#include "run/checker_run.h"

namespace ratiomon {

namespace {

// The drive a DOS path names ("Q:"), if any.
std::string driveOf(const std::string& path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive ? path.substr(0, 2) : std::string();
}

}  // namespace

void gatherAdviceFacts(RunDiagnosis& diagnosis) {
  const std::string& path = diagnosis.settings.userFilePath;
  const auto faultAt = [&](RunStep step, FailureKind kind) {
    return diagnosis.fault && diagnosis.fault->step == step && diagnosis.fault->kind == kind;
  };
  if (diagnosis.fault && diagnosis.fault->step == RunStep::openConfig) {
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
    if (faultAt(RunStep::openConfig, FailureKind::fileNotFound)) {
      diagnosis.configOtherCase = SystemPlatform::otherCaseName(config);
    }
  }
  if (faultAt(RunStep::openUserFile, FailureKind::permissionDenied)) {
    diagnosis.userFileReadOnly = SystemPlatform::hasReadOnlyAttribute(path);
  }
  if (faultAt(RunStep::openUserFile, FailureKind::pathNotFound)) {
    const std::string drive = driveOf(path);
    if (!drive.empty() && !SystemPlatform::driveExists(drive[0])) {
      diagnosis.missingDrive = drive;
    }
  }
  // A user file that a run found missing or empty may be the wrong name for the board's file.
  if (diagnosis.settingsLoaded() && !path.empty() &&
      (diagnosis.userFileCreated || diagnosis.userFileLength == 0 ||
       faultAt(RunStep::openUserFile, FailureKind::fileNotFound))) {
    diagnosis.userFileOtherCase = SystemPlatform::otherCaseName(path);
  }
  if (faultAt(RunStep::openLog, FailureKind::permissionDenied)) {
    diagnosis.logOwner = SystemPlatform::otherOwner(RunLog::kFileName);
  }
}

}  // namespace ratiomon

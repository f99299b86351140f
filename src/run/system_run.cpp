#include "run/system_run.h"

#include "platform/operator_session.h"
#include "platform/system_platform.h"
#include "run/checker_run.h"

namespace ratiomon {

int runOnSystem() {
  SystemPlatform system;
  OperatorSession session(system.clock());
  RunPlatform platform{system.files(),    session.display(), session.keyboard(),
                       session.console(), system.clock(),    session.stop()};
  CheckerRun run(platform);
  return run.run();
}

}  // namespace ratiomon

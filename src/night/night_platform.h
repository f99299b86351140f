#pragma once

#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "platform/contracts/folder_changes.h"
#include "platform/contracts/host_conventions.h"
#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// Everything outside the process that a night talks to: the files of the board's folder (its
// current folder), the changes it makes in logs/, the clock, the process's stop flag, and the
// conventions of the system it runs on. The real set is made in night_run.cpp.
struct NightPlatform {
  FileSystem& files;
  FolderChanges& folders;
  Clock& clock;
  StopFlag& stop;
  HostConventions host;
};

}  // namespace ratiomon

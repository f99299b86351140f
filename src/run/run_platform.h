#pragma once

#include "platform/contracts/clock.h"
#include "platform/contracts/console.h"
#include "platform/contracts/display.h"
#include "platform/contracts/file_system.h"
#include "platform/contracts/keyboard.h"
#include "platform/contracts/stop_request.h"

namespace ratiomon {

// Everything outside the process that a run talks to. The real set is made in system_run.cpp;
// tests hand in files in memory, a recorded display and scripted keys.
struct RunPlatform {
  FileSystem& files;
  Display& display;
  Keyboard& keyboard;
  Console& console;
  Clock& clock;
  StopRequest& stop;
};

}  // namespace ratiomon

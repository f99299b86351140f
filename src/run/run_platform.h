#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/stop_request.h"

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

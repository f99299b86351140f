#include "platform/system_platform.h"

#include <windows.h>

#include "platform/system_clock.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/write_all.h"

namespace ratiomon {

struct SystemPlatform::Parts {
  StopFlag stop;
  WindowsFileSystem files;
  SystemClock clock;
};

SystemPlatform::SystemPlatform() : parts_(std::make_unique<Parts>()) {}

SystemPlatform::~SystemPlatform() = default;

FileSystem& SystemPlatform::files() {
  return parts_->files;
}

Clock& SystemPlatform::clock() {
  return parts_->clock;
}

StopFlag& SystemPlatform::stop() {
  return parts_->stop;
}

std::unique_ptr<OutputFile> SystemPlatform::standardOutput() {
  return outputOnHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
}

void SystemPlatform::writeError(std::string_view text) {
  static_cast<void>(writeAll(::GetStdHandle(STD_ERROR_HANDLE), withCrLf(text)));
}

bool SystemPlatform::errorIsTerminal() {
  DWORD mode = 0;
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  return !missingHandle(error) && ::GetConsoleMode(error, &mode) != 0;
}

HostConventions SystemPlatform::conventions() {
  return HostConventions::windows();
}

}  // namespace ratiomon

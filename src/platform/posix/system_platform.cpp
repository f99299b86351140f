#include "platform/system_platform.h"

#include <unistd.h>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/write_all.h"

namespace ratiomon {

struct SystemPlatform::Parts {
  PosixFileSystem files;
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

std::unique_ptr<OutputFile> SystemPlatform::standardOutput() {
  return outputOnDescriptor(STDOUT_FILENO);
}

void SystemPlatform::writeError(std::string_view text) {
  static_cast<void>(writeAll(STDERR_FILENO, text));
}

bool SystemPlatform::errorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

HostConventions SystemPlatform::conventions() {
  return HostConventions::unix();
}

}  // namespace ratiomon

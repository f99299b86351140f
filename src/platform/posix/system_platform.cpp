#include "platform/system_platform.h"

#include <unistd.h>

#include "platform/posix/guard_standard_descriptors.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/write_all.h"
#include "platform/system_clock.h"

namespace ratiomon {

struct SystemPlatform::Parts {
  StopFlag stop;
  PosixFileSystem files{stop};
  SystemClock clock;
};

SystemPlatform::SystemPlatform() {
  guardStandardDescriptors();
  parts_ = std::make_unique<Parts>();
}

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
  return outputOnDescriptor(STDOUT_FILENO, parts_->stop);
}

void SystemPlatform::writeError(std::string_view text) {
  static_cast<void>(writeAll(STDERR_FILENO, text, parts_->stop));
}

bool SystemPlatform::errorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

HostConventions SystemPlatform::conventions() {
  return HostConventions::unix();
}

}  // namespace ratiomon

/*
 * Builds the volume step by step with shell commands; a command that fails ends the constructor
 * with a reason instead of an exception. The members device_ and mounted_ record how far it came,
 * and the destructor undoes just those steps, the last one first.
 */
#include "support/loop_volume.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace ratiomon::testing {

namespace {

bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// 8 MiB: room for a few boards, and a volume no test can fill the disk through.
LoopVolume::LoopVolume(const TempDir& dir, const std::string& kind, const std::string& make,
                       const std::string& options)
    : image_(dir.file(kind + ".img")), mount_(dir.file(kind)) {
  if (::geteuid() != 0) {
    reason_ = "needs root to mount a loop device";
    return;
  }
  std::filesystem::create_directory(mount_);
  const std::string device = dir.file(kind + ".device");
  // losetup does not go through shell(), which discards the output: the device it picked is
  // printed there and is caught in a file.
  if (!shell("truncate -s 8M '" + image_ + "' && " + make + " '" + image_ + "'") ||
      std::system(("losetup -f --show '" + image_ + "' > '" + device + "' 2>/dev/null").c_str()) !=
          0) {
    reason_ = "cannot make " + kind + " on a loop device here";
    return;
  }
  device_ = TempDir::read(device);
  // Cuts the line end, which would otherwise be part of the quoted device name in the commands
  // below.
  device_ = device_.substr(0, device_.find('\n'));
  const std::string mountOptions = options.empty() ? "" : "-o '" + options + "' ";
  if (!shell("mount -t " + kind + " " + mountOptions + "'" + device_ + "' '" + mount_ + "'")) {
    reason_ = "cannot mount " + kind + " from a loop device here";
    return;
  }
  mounted_ = true;
}

LoopVolume::~LoopVolume() {
  if (mounted_) {
    shell("umount '" + mount_ + "'");
  }
  // Asked apart from mounted_, since a failed mount leaves the device attached.
  if (!device_.empty()) {
    shell("losetup -d '" + device_ + "'");
  }
}

}  // namespace ratiomon::testing

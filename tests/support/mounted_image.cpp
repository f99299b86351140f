/*
 * Builds a file system inside an image file with shell commands run in order: size the image,
 * format it, attach it to a loop device, mount that. The first step that fails leaves its reason
 * and ends the constructor, and the destructor undoes only what was reached.
 */
#include "support/mounted_image.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace ratiomon::testing {

MountedImage::MountedImage(const std::string& image, const std::string& mountPoint, int kibibytes,
                           const std::string& options, const std::string& make)
    : image_(image), mount_(mountPoint) {
  if (::geteuid() != 0) {
    reason_ = "needs root to mount a loop device";
    return;
  }
  std::filesystem::create_directories(mount_);
  const std::string device = image_ + ".device";
  if (!shell("truncate -s " + std::to_string(kibibytes) + "K '" + image_ + "' && " + make + " '" +
             image_ + "' && losetup -f --show '" + image_ + "' > '" + device + "'")) {
    reason_ = "cannot make a file system (" + make + ") on a loop device here";
    return;
  }
  // losetup's output ends in a newline: "/dev/loop3\n" becomes "/dev/loop3".
  device_ = TempDir::read(device);
  device_ = device_.substr(0, device_.find('\n'));
  if (!shell("mount " + (options.empty() ? "" : "-o " + options + " ") + "'" + device_ + "' '" +
             mount_ + "'")) {
    // device_ is set by now, so the destructor still detaches it, without an umount.
    reason_ = "cannot mount a loop device here";
    return;
  }
  mounted_ = true;
}

MountedImage::~MountedImage() {
  if (mounted_) {
    shell("umount '" + mount_ + "'");
  }
  if (!device_.empty()) {
    shell("losetup -d '" + device_ + "'");
  }
}

void MountedImage::fill(const std::string& name) const {
  // dd ends with "No space left on device", which is what it is for.
  shell("dd if=/dev/zero of='" + mount_ + "/" + name + "' bs=1k; sync -f '" + mount_ + "'");
}

bool MountedImage::shell(const std::string& command) {
  // The braces make the redirection cover every command of a list, not just its last.
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace ratiomon::testing

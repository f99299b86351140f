#pragma once

#include <string>

#include "support/temp_dir.h"

namespace ratiomon::testing {

// A small file system of a kind the tests do not run on, made in an image file in `dir` and
// mounted in a folder beside it through a loop device; unmounted and detached again when it
// goes. Needs root: reason() says why it could not be made, and is empty when it was.
class LoopVolume {
 public:
  // `make` makes the file system in the image whose path is added as its last word
  // ("mkfs.ext4 -q -F"); `options` are mount's (-o), empty for none.
  LoopVolume(const TempDir& dir, const std::string& kind, const std::string& make,
             const std::string& options);
  ~LoopVolume();
  LoopVolume(const LoopVolume&) = delete;
  LoopVolume& operator=(const LoopVolume&) = delete;

  const std::string& reason() const { return reason_; }
  // Where it is mounted.
  const std::string& path() const { return mount_; }
  // The loop device, such as /dev/loop3.
  const std::string& device() const { return device_; }

 private:
  std::string image_;
  std::string mount_;
  std::string device_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace ratiomon::testing

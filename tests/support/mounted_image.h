#pragma once

#include <string>

namespace ratiomon::testing {

// A small file system of its own for a test, in an image file on a loop device, mounted on a
// folder: one the test can fill up or make fail, where a real disk must never be, or one of a
// kind the tests do not run on. ext4 unless the test asks for another, made with no blocks kept
// for root (-m 0), so that a test run as root finds it as full as anybody would. Unmounted and
// detached again when it goes. Needs root; reason() says why it could not be made, and is empty
// once it is mounted.
class MountedImage {
 public:
  // An image of `kibibytes` at `image`, mounted on the folder `mountPoint` (made when missing)
  // with the mount `options` ("" for none); `make` makes the file system in the image, whose
  // path it is given as its last word.
  MountedImage(const std::string& image, const std::string& mountPoint, int kibibytes,
               const std::string& options, const std::string& make = "mkfs.ext4 -q -F -m 0");
  ~MountedImage();
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  const std::string& reason() const { return reason_; }
  const std::string& path() const { return mount_; }
  // The loop device, as /dev/loopN.
  const std::string& device() const { return device_; }

  // Takes every block that is left with one file of that name in it, so that no byte more can
  // be written but into blocks that files hold already.
  void fill(const std::string& name) const;

  static bool shell(const std::string& command);

 private:
  std::string image_;
  std::string mount_;
  std::string device_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace ratiomon::testing

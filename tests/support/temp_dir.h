#pragma once

#include <string>
#include <vector>

namespace ratiomon::testing {

// A fresh folder under the system's temporary folder, that only its owner may write, removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  static void write(const std::string& path, const std::string& bytes);
  static std::string read(const std::string& path);
  static bool exists(const std::string& path);
  // The names in a folder, sorted.
  static std::vector<std::string> names(const std::string& folder);

 private:
  std::string path_;
};

}  // namespace ratiomon::testing

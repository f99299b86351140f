#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/contracts/file_system.h"

namespace ratiomon {

// A FileSystem that passes every call to another one: the base of a file system that changes
// what some calls do over another (the preview's, the run's DistinctFiles, a test's) and
// leaves the rest of the contract as it is.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::unique_ptr<InputFile> openInput(const std::string& path) override {
    return inner_.openInput(path);
  }
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override {
    return inner_.createOutput(path);
  }
  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    return inner_.createNew(path);
  }
  std::unique_ptr<LogFile> openLog(const std::string& path) override {
    return inner_.openLog(path);
  }
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override {
    return inner_.openAppend(path);
  }
  std::unique_ptr<LogFile> inspectLog(const std::string& path) override {
    return inner_.inspectLog(path);
  }
  std::unique_ptr<SharedFile> openShared(const std::string& path) override {
    return inner_.openShared(path);
  }
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override {
    return inner_.openReadOnly(path);
  }
  std::unique_ptr<SharedFile> openFixedReadOnly(const std::string& path) override {
    return inner_.openFixedReadOnly(path);
  }
  void checkCreateOutput(const std::string& path) override { inner_.checkCreateOutput(path); }
  void checkOpenShared(const std::string& path) override { inner_.checkOpenShared(path); }
  bool exists(const std::string& path) const override { return inner_.exists(path); }
  bool oneFile(const std::string& path, const std::string& name) override {
    return inner_.oneFile(path, name);
  }
  bool runsAsRoot() const override { return inner_.runsAsRoot(); }
  std::optional<UntrustedPlace> untrustedStart() override { return inner_.untrustedStart(); }
  std::optional<UntrustedPlace> untrustedPath(const std::string& path) override {
    return inner_.untrustedPath(path);
  }

 protected:
  FileSystem& inner_;
};

}  // namespace ratiomon

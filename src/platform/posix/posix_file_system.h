#pragma once

#include "platform/contracts/file_system.h"
#include "platform/contracts/folder_changes.h"
#include "platform/contracts/stop_flag.h"
#include "runtime/failure.h"

namespace ratiomon {

// FileSystem over POSIX file descriptors. Paths are passed to the system exactly as given.
// Files are opened close-on-exec; the one lock taken is the run's on its log (LogFile::lock),
// never one on the user file, which the board shares. A stop ends an open or a read
// that waits (a FIFO, a pipe), never a read or write of the user file. It makes the changes to
// folders that the nightly makes too.
class PosixFileSystem final : public FileSystem, public FolderChanges {
 public:
  explicit PosixFileSystem(const StopFlag& stop) : stop_(stop) {}

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;
  std::unique_ptr<LogFile> openLog(const std::string& path) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override;
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override;
  void checkCreateOutput(const std::string& path) override;
  void checkOpenShared(const std::string& path) override;
  void checkLogLock(const std::string& path) override;
  bool exists(const std::string& path) const override;

  void makeFolder(const std::string& path) override;
  std::unique_ptr<OutputFile> createNew(const std::string& path) override;
  void replace(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) override;

 private:
  const StopFlag& stop_;
};

// An OutputFile on a descriptor the caller keeps open, such as standard output: buffered like
// a file's, but close() only sends what is buffered; it neither syncs nor closes the
// descriptor.
std::unique_ptr<OutputFile> outputOnDescriptor(int fd, const StopFlag& stop);

// The failure a system error number stands for; `device` tells a character device from a disk
// file, since their read and write errors are reported differently.
FailureKind failureFromErrno(int error, bool device);

}  // namespace ratiomon

#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/contracts/file_system.h"
#include "platform/contracts/folder_changes.h"
#include "platform/contracts/stop_flag.h"
#include "runtime/failure_kind.h"

namespace ratiomon {

// FileSystem over Win32 file handles. Paths go to CreateFileA exactly as written, so a DOS
// path such as D:\BOARD\USERS.DAT works as it stands. Every file is opened with sharing for
// reading and writing; the one lock taken is the run's on its log (LogFile::lock), never one
// on the user file, which the board shares; handles are not inherited by child processes.
//
// The start folder is held open as a handle without delete sharing from the moment this is
// made, so that nobody can rename or remove it under the run; its names are opened in the
// current folder, which the program never changes. The fixed names are opened with
// FILE_FLAG_OPEN_REPARSE_POINT, and one that is a symbolic link, a junction or another
// reparse point is refused: Windows tells no owner of a link that its rule could trust
// without a look at the folder's access list, which is not taken. There is no root: an
// elevated run gets the same rules as any other (runsAsRoot() is false).
// It makes the changes to the names of folders that the nightly makes too; a folder it makes
// or finds is held open without delete sharing from then on, as the start folder is, so that
// nobody can put a junction in its place while the program runs.
class WindowsFileSystem final : public FileSystem, public FolderChanges {
 public:
  explicit WindowsFileSystem(const StopFlag& stop);
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  // Takes the current folder as the start folder from now on (SystemPlatform::enterFolder).
  void startHere();

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;
  std::unique_ptr<OutputFile> createNew(const std::string& path) override;
  std::unique_ptr<LogFile> openLog(const std::string& path) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override;
  std::unique_ptr<LogFile> inspectLog(const std::string& path) override;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override;
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override;
  std::unique_ptr<SharedFile> openFixedReadOnly(const std::string& path) override;
  // Judged by the file's attributes, or its folder's when it is missing, without opening
  // anything: a folder or a read-only file is refused, and so is a missing folder. Access that
  // only the file's security settings deny is found by the run's own open.
  void checkCreateOutput(const std::string& path) override;
  void checkOpenShared(const std::string& path) override;
  bool exists(const std::string& path) const override;
  bool oneFile(const std::string& path, const std::string& name) override;
  bool runsAsRoot() const override { return false; }
  std::optional<UntrustedPlace> untrustedStart() override { return std::nullopt; }
  std::optional<UntrustedPlace> untrustedPath(const std::string&) override { return std::nullopt; }

  void makeFolder(const std::string& path) override;
  void replace(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) override;

 private:
  const StopFlag& stop_;
  HANDLE start_;
  std::vector<HANDLE> folders_;  // the folders makeFolder made or found, held
};

// An OutputFile on a handle the caller keeps open, such as standard output: buffered like a
// file's, but close() only sends what is buffered; it neither flushes the file's buffers nor
// closes the handle. A missing handle fails every send without being written.
std::unique_ptr<OutputFile> outputOnHandle(HANDLE handle, const StopFlag& stop);

// The failure a Windows error stands for; `device` tells a character device or pipe from a
// disk file, since their read and write errors are reported differently.
FailureKind failureFromWindowsError(DWORD error, bool device);

// The system's own words for an error ("Access is denied"), without the line end, in the OEM
// code page that every text on standard error is written in.
std::string systemText(DWORD error);

}  // namespace ratiomon

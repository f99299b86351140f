#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/common/stop_flag.h"
#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "platform/contracts/host_conventions.h"
#include "platform/contracts/output_file.h"

namespace ratiomon {

// What one process of this program has of the system it runs on: its files, its clock, its
// one stop flag, and its standard output and standard error as plain byte streams. Made once, first
// thing in main, before any file is opened: making it sees to it that no file of the run can take
// the place of a standard input, output or error the starter left closed (a missing standard stream
// counts as neither a terminal nor a console and takes nothing written to it). Each platform has
// its own implementation (posix/, windows/); nothing above the platform layer knows which one it
// got.
class SystemPlatform {
 public:
  SystemPlatform();
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;

  FileSystem& files();
  Clock& clock();

  // The process's stop request, raised by the operator session's handlers (OperatorSession)
  // and handed by this platform to the files it opens.
  StopFlag& stop();

  // Standard output as a buffered OutputFile whose close() sends what is buffered but leaves
  // standard output open. A write that fails raises Failure like a file's. Off a terminal or
  // console (a file, a pipe) the bytes go out exactly as written; on one, as their
  // TerminalText in the locale's glyph form (a Windows console: the glyphs as UTF-16, unbuffered),
  // so that no byte but a CR LF line end acts on it.
  std::unique_ptr<OutputFile> standardOutput();

  // Best effort: the text on standard error as it is ("\n" ends a line); nothing when
  // standard error is gone.
  void writeError(std::string_view text);

  // The same for a short text of the program's own, not of a file, on standard output: an
  // answer to --help or --version. Whether all of it went out.
  bool writeOutput(std::string_view text);

  // True when standard error is the operator's terminal or console.
  bool errorIsTerminal();

  // The columns of the terminal or console window standard error is shown in; 0 when it is
  // neither.
  int errorColumns();

  // What a sysop is told about after a failure, asked of the system without opening anything:
  // the current folder as the system names it (empty when it cannot say), whether a file of
  // this name stands in it, and whether a file carries the read-only attribute (Windows; a
  // Unix file has no such attribute, only its permissions).
  static std::string currentFolder();
  static bool fileExists(const std::string& name);
  static bool hasReadOnlyAttribute(const std::string& path);

  // The name of a file in the folder of `path` that differs from the last part of `path` only
  // in the case of its ASCII letters, on a system that takes such names as other files; empty
  // when there is none, and on Windows, which takes them as one name.
  static std::string otherCaseName(const std::string& path);

  // Whether the system has a drive of this letter (Windows); Unix has no drives, so true.
  static bool driveExists(char letter);

  // Whether this process has root's rights over files (Unix); false on Windows.
  static bool runsAsRoot();

  // The user who owns the file or folder at `path`, by name (by number when the user has no
  // name), when that is not the user this process runs as; empty when it is, when the system
  // cannot say, and on Windows.
  static std::string otherOwner(const std::string& path);

  // How paths and text files go on this system, for advice to a sysop.
  static HostConventions conventions();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace ratiomon

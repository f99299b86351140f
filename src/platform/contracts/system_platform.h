#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/contracts/clock.h"
#include "platform/contracts/file_system.h"
#include "platform/contracts/folder_changes.h"
#include "platform/contracts/host_conventions.h"
#include "platform/contracts/output_file.h"
#include "platform/contracts/stop_flag.h"

namespace ratiomon {

// What one process of this program has of the system it runs on: its files, its clock, its
// one stop flag, its standard output and standard error, and what advice to a sysop asks of the
// system. Made once, by the run or the preview before either opens a file (main has only held
// the stop signals back by then): on POSIX systems making it opens each of standard input,
// output and error that the starter left closed on /dev/null, so that no file of the run can
// take its number; a Windows file cannot take a standard handle's place. A missing standard
// stream counts as neither a terminal nor a console and takes nothing written to it.
//
// Declared once for both systems, with one definition file in each system's folder that the
// build chooses, as OperatorSession and SystemClock are: they are the classes portable code
// (the run's wiring, the preview) makes by name, so nothing above the platform layer knows
// which system it got. Every other implementation of a contract is made only inside its
// system's folder and is a class of its own named for its system (PosixFileSystem and
// WindowsFileSystem, PosixStreamKeyboard and WindowsStreamKeyboard), as what it holds and
// calls is that system's own: a descriptor or a HANDLE, errno or GetLastError.
class SystemPlatform {
 public:
  SystemPlatform();
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;

  FileSystem& files();
  // The changes to folders that the nightly makes, on the same files.
  FolderChanges& folderChanges();
  Clock& clock();

  // The process's stop request, raised by the operator session's handlers (OperatorSession)
  // and handed by this platform to the files it opens.
  StopFlag& stop();

  // Standard output as an OutputFile whose close() sends what is buffered but leaves standard
  // output open. A write that fails raises Failure like a file's. Off a terminal or console (a
  // file, a pipe) the bytes go out buffered, exactly as written; on one, as their TerminalText,
  // so that no byte but a CR LF line end acts on it: on a terminal buffered, in the locale's
  // glyph form; on a Windows console as the glyphs in UTF-16, each write sent at once.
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
  // Makes `path` the current folder and the files' start folder, so that every name after it
  // is looked up there; raises Failure with the system's words when it cannot. For a program
  // that is given its folder (the nightly), before it opens anything.
  void enterFolder(const std::string& path);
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

  // For a program without an operator session (the preview) that has said all it had to say
  // and written it all: where its console window vanishes with it, keeps what the window shows
  // as OperatorSession::keepFinalScreen keeps the run's screen, under the same conditions and
  // with the same prompt; everywhere else returns at once.
  void keepFinalOutput();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace ratiomon

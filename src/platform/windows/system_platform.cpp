#include "platform/contracts/system_platform.h"

#include <windows.h>

#include <string>

#include "platform/common/terminal_output_file.h"
#include "platform/contracts/system_clock.h"
#include "platform/windows/closing_wait.h"
#include "platform/windows/console_output_file.h"
#include "platform/windows/console_session.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_file_system.h"
#include "platform/windows/write_all.h"
#include "runtime/failure.h"

namespace ratiomon {

struct SystemPlatform::Parts {
  StopFlag stop;
  WindowsFileSystem files{stop};
  SystemClock clock;
};

// Paths come from RATIOMON.CFG as a DOS board and DOS editors write them, in the OEM code page,
// so every file call reads them so before the first file is opened; the system's messages are
// turned into the same code page (windows_file_system.cpp), and standard error shows that
// code page's glyphs on a console.
SystemPlatform::SystemPlatform() {
  ::SetFileApisToOEM();
  parts_ = std::make_unique<Parts>();
}

SystemPlatform::~SystemPlatform() = default;

FileSystem& SystemPlatform::files() {
  return parts_->files;
}

FolderChanges& SystemPlatform::folderChanges() {
  return parts_->files;
}

Clock& SystemPlatform::clock() {
  return parts_->clock;
}

StopFlag& SystemPlatform::stop() {
  return parts_->stop;
}

std::unique_ptr<OutputFile> SystemPlatform::standardOutput() {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!missingHandle(output) && ::GetConsoleMode(output, &mode) != 0) {
    // Every byte as the glyph the status screen shows for it, in UTF-16 through the W call,
    // so no byte of a name is taken by the console as a control, whatever its code page.
    return std::make_unique<TerminalOutputFile>(std::make_unique<ConsoleOutputFile>(output),
                                                GlyphForm::utf8);
  }
  return outputOnHandle(output, parts_->stop);
}

void SystemPlatform::writeError(std::string_view text) {
  static_cast<void>(writeText(::GetStdHandle(STD_ERROR_HANDLE), text));
}

bool SystemPlatform::writeOutput(std::string_view text) {
  return writeText(::GetStdHandle(STD_OUTPUT_HANDLE), text);
}

bool SystemPlatform::errorIsTerminal() {
  DWORD mode = 0;
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  return !missingHandle(error) && ::GetConsoleMode(error, &mode) != 0;
}

int SystemPlatform::errorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!errorIsTerminal() ||
      ::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info) == 0) {
    return 0;
  }
  return info.srWindow.Right - info.srWindow.Left + 1;
}

std::string SystemPlatform::currentFolder() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = ::GetCurrentDirectoryA(sizeof path, path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

// A folder on a network share (\\SERVER\SHARE\BBS) becomes the current folder as one on a
// drive does.
void SystemPlatform::enterFolder(const std::string& path) {
  if (!::SetCurrentDirectoryA(path.c_str())) {
    const DWORD error = ::GetLastError();
    throw Failure(failureFromWindowsError(error, false), systemText(error));
  }
  parts_->files.startHere();
}

bool SystemPlatform::fileExists(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool SystemPlatform::hasReadOnlyAttribute(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::string SystemPlatform::otherCaseName(const std::string&) {
  return {};
}

bool SystemPlatform::driveExists(char letter) {
  const char upper =
      letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper < 'A' || upper > 'Z') {
    return true;
  }
  return (::GetLogicalDrives() & (1u << (upper - 'A'))) != 0;
}

bool SystemPlatform::runsAsRoot() {
  return false;
}

std::string SystemPlatform::otherOwner(const std::string&) {
  return {};
}

HostConventions SystemPlatform::conventions() {
  return HostConventions::windows();
}

// The session gives the wait what the run's has: keys one by one, Ctrl-C and the window's
// close as a stop that ends it, the input mode and cursor given back afterwards. Nothing has
// waited for a key before: the preview's failure report goes to standard error and waits for
// none.
void SystemPlatform::keepFinalOutput() {
  StopFlag& stop = parts_->stop;
  ConsoleSession session(stop);
  WindowsConsole window(session.input(), session.output(), session.inputIsConsole(),
                        session.outputIsConsole(), stop);
  ClosingWait::keep({ConsoleSession::consoleProcesses(), session.inputIsConsole(),
                     session.outputIsConsole(), false},
                    window, parts_->clock, stop);
}

}  // namespace ratiomon

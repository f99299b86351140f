/*
 * Answers the program's questions about its host with direct system calls, and owns the file
 * system, clock and stop flag that it hands out by reference. These live in one Parts object made
 * in the constructor, so the references last only as long as the platform. The same stop flag goes
 * to the file system and to the writes on standard output and standard error. Lookups by name here
 * follow the process's current folder, while the file system keeps its own start folder, and
 * enterFolder moves both.
 */
#include "platform/contracts/system_platform.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/common/terminal_output_file.h"
#include "platform/contracts/system_clock.h"
#include "platform/posix/guard_standard_descriptors.h"
#include "platform/posix/locale_glyph_form.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/user_names.h"
#include "platform/posix/write_all.h"
#include "runtime/failure.h"

namespace ratiomon {

struct SystemPlatform::Parts {
  // Declared before `files`, which keeps a reference to it: members are destroyed in reverse
  // order, so the flag outlives its user.
  StopFlag stop;
  PosixFileSystem files{stop};
  SystemClock clock;
};

SystemPlatform::SystemPlatform() {
  // Comes before Parts, whose file system holds a descriptor on the start folder: the system gives
  // out the lowest free number, so a folder opened while 1 is closed would become standard output.
  guardStandardDescriptors();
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
  std::unique_ptr<OutputFile> output = outputOnDescriptor(STDOUT_FILENO, parts_->stop);
  if (::isatty(STDOUT_FILENO) != 1) {
    return output;
  }
  // Shown in the terminal's own set, as the status screen is, so that no byte of a name acts
  // on the terminal.
  return std::make_unique<TerminalOutputFile>(std::move(output), localeGlyphForm());
}

void SystemPlatform::writeError(std::string_view text) {
  static_cast<void>(writeAll(STDERR_FILENO, text, parts_->stop));
}

bool SystemPlatform::writeOutput(std::string_view text) {
  return writeAll(STDOUT_FILENO, text, parts_->stop).complete();
}

bool SystemPlatform::errorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

// 0 means the width is unknown.
int SystemPlatform::errorColumns() {
  winsize size{};
  if (!errorIsTerminal() || ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

std::string SystemPlatform::currentFolder() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

void SystemPlatform::enterFolder(const std::string& path) {
  if (::chdir(path.c_str()) != 0) {
    // Saved at once, since later calls may change errno.
    const int error = errno;
    throw Failure(failureFromErrno(error, false), std::strerror(error));
  }
  // Reached only when chdir succeeded, so a failed change leaves both folders as they were.
  parts_->files.startHere();
}

// stat follows symbolic links, so a link to a regular file counts; a folder, a FIFO or any error
// gives false.
bool SystemPlatform::fileExists(const std::string& name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool SystemPlatform::hasReadOnlyAttribute(const std::string&) {
  return false;
}

// Returns the bare entry name, without its folder: for "data/USERS" it searches "data" and may
// give "users". Only ASCII letters are folded, and the first match in directory order wins.
std::string SystemPlatform::otherCaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) {
    return {};
  }
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  std::string found;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string other = entry->d_name;
    // Equal lengths also keep the index below within both names.
    if (other == name || other.size() != name.size()) {
      continue;
    }
    bool same = true;
    for (std::size_t at = 0; at < name.size() && same; ++at) {
      same = lower(static_cast<unsigned char>(other[at])) ==
             lower(static_cast<unsigned char>(name[at]));
    }
    if (same) {
      found = other;
      break;
    }
  }
  ::closedir(entries);
  return found;
}

bool SystemPlatform::driveExists(char) {
  return true;
}

bool SystemPlatform::runsAsRoot() {
  return ::geteuid() == 0;
}

// Empty both when the file is the effective user's own and when it cannot be examined.
std::string SystemPlatform::otherOwner(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || status.st_uid == ::geteuid()) {
    return {};
  }
  return userName(status.st_uid);
}

// A terminal outlives the programs that write to it.
void SystemPlatform::keepFinalOutput() {}

HostConventions SystemPlatform::conventions() {
  return HostConventions::unix();
}

}  // namespace ratiomon

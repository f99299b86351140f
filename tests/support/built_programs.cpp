/*
 * Tells tests which programs to run and translates their expectations to the system those programs
 * belong to. Paths fixed at build time are the defaults, and environment variables can replace
 * them. The environment is read anew on each call, and programIsWindows decides the form of
 * statuses, text and paths alike.
 */
#include "support/built_programs.h"

#include <cstdlib>
#include <string_view>

namespace ratiomon::testing {

namespace {

// A variable that is set but empty counts as unset, so the built-in path is used.
std::string fromEnvironment(const char* name, const char* builtIn) {
  const char* given = std::getenv(name);
  return given != nullptr && *given != '\0' ? given : builtIn;
}

}  // namespace

std::string ratiomonBinary() {
  return fromEnvironment("RATIOMON_PROGRAM", RATIOMON_BINARY);
}

std::string builtRatiomon() {
  return RATIOMON_BINARY;
}

std::string previewBinary() {
  return fromEnvironment("RATIOMON_PREVIEW_PROGRAM", RATIOMON_PREVIEW_BINARY);
}

std::string undoBinary() {
  return fromEnvironment("RATIOMON_UNDO_PROGRAM", RATIOMON_UNDO_BINARY);
}

std::string nightlyBinary() {
  return fromEnvironment("RATIOMON_NIGHTLY_PROGRAM", RATIOMON_NIGHTLY_BINARY);
}

std::string programAfterKeys(int keys) {
  const char* launcher = std::getenv("RATIOMON_PROGRAM_AFTER_KEYS");
  if (launcher == nullptr || *launcher == '\0' || keys == 0) {
    return ratiomonBinary();
  }
  // The command holds just the launcher and the count, so the launcher itself has to know which
  // program to start.
  return std::string(launcher) + " " + std::to_string(keys);
}

bool programIsWindows() {
  const char* system = std::getenv("RATIOMON_PROGRAM_SYSTEM");
  return system != nullptr && std::string_view(system) == "windows";
}

// For example, SIGINT, number 2, gives 130 on Linux; for Windows the signal makes no difference.
int stoppedStatus(int signal) {
  // Wine hands its Unix parent the low byte of the Windows exit code: 0x3A of
  // STATUS_CONTROL_C_EXIT (0xC000013A).
  return programIsWindows() ? 0x3A : 128 + signal;
}

std::string programText(const std::string& text) {
  if (!programIsWindows()) {
    return text;
  }
  // Expects bare "\n" line ends: text that already has CR LF would come out with two CRs per line.
  std::string lines;
  for (const char c : text) {
    if (c == '\n') {
      lines += '\r';
    }
    lines += c;
  }
  return lines;
}

std::string programPath(const std::string& path) {
  if (!programIsWindows()) {
    return path;
  }
  // Needs an absolute path: "/tmp/a" becomes "Z:\tmp\a", whereas a relative one would lack the
  // backslash after the drive.
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    c = c == '/' ? '\\' : c;
  }
  return windows;
}

std::string sourcePath(const std::string& relative) {
  return std::string(RATIOMON_SOURCE_DIR) + "/" + relative;
}

}  // namespace ratiomon::testing

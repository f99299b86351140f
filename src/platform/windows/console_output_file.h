#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/contracts/output_file.h"

namespace ratiomon {

// Text on a console screen buffer, such as standard output in a console window, written with
// WriteConsoleW: the bytes given are whole UTF-8 characters (a TerminalOutputFile in the UTF-8
// form gives nothing else), shown as those characters whatever code page the console was set
// to (chcp). Nothing is held back: each write goes to the console at once, and what a failed
// write did not get there stays, to go first at the next write or at close(). The handle is
// the caller's and stays open.
class ConsoleOutputFile final : public OutputFile {
 public:
  explicit ConsoleOutputFile(HANDLE console) : console_(console) {}

  void write(std::string_view bytes) override;
  void writeNow(std::string_view bytes) override { write(bytes); }
  void sync() override { write({}); }
  void close() override { write({}); }

 private:
  HANDLE console_;
  std::wstring pending_;
};

}  // namespace ratiomon

#pragma once

#include <string>
#include <string_view>

#include "platform/contracts/host_conventions.h"

namespace ratiomon {

// What a program's command line asks for. A run takes no arguments: everything it needs comes
// from RATIOMON.CFG, and any argument but the two questions is refused, so that a mistyped
// option never starts a run. The texts each answer prints are here too, one set for both
// programs.
class CommandLine {
 public:
  enum class Request {
    run,      // no argument
    help,     // --help alone (or /? where DOS switches are the custom)
    version,  // --version alone
    refused,  // anything else: the usage line on standard error, status 2
  };

  // `program` is the name the texts use ("ratiomon", "ratiomon-preview"); `what` says in a
  // few lines what a start without arguments does, for --help, each line within 79 columns
  // and the last without its line end.
  CommandLine(std::string_view program, std::string_view what, const HostConventions& host);

  Request read(int argc, const char* const argv[]) const;

  // The line for a refused command line, for standard error.
  std::string usageLine() const;
  // For standard output: the name and version; the usage, the exit statuses and the manual.
  std::string versionText() const;
  std::string helpText() const;

 private:
  std::string_view program_;
  std::string_view what_;
  HostConventions host_;
};

}  // namespace ratiomon

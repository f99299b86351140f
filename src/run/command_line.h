#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/contracts/host_conventions.h"

namespace ratiomon {

// What a program's command line asks for. A run takes no arguments: everything it needs comes
// from RATIOMON.CFG, and any argument but the two questions is refused, so that a mistyped
// option never starts a run. The nightly takes the board's folder, and one option. The texts
// each answer prints are here too, one set for every program.
class CommandLine {
 public:
  enum class Request {
    run,      // what the program takes: nothing, or the operand (and the option)
    help,     // --help alone (or /? where DOS switches are the custom)
    version,  // --version alone
    refused,  // anything else: the usage line on standard error, status 2
  };

  // What a program takes besides the two questions, and what its --help says of it. The
  // default is the run's: nothing at all.
  struct Takes {
    std::string_view operand = {};     // the one operand's name ("BOARD-FOLDER"); empty: none
    std::string_view option = {};      // an option that may come once beside it ("--keep-copy")
    std::string_view optionWhat = {};  // what the option does, for --help, within one line
    // The exit status lines of --help for 0, 3 and 1, each ending in "\n"; empty: the run's.
    std::string_view statuses = {};
    // A second option, which may come once as well ("--dry-run"), and what it does.
    std::string_view otherOption = {};
    std::string_view otherOptionWhat = {};
    // Whether the operand may be left out.
    bool operandOptional = false;
  };

  // What a run of a program that takes an operand was given.
  struct Given {
    std::string operand;  // empty when an optional operand was left out
    bool option = false;
    bool otherOption = false;
  };

  // `program` is the name the texts use ("ratiomon", "ratiomon-preview"); `what` says in a
  // few lines what a start without arguments does, for --help, each line within 79 columns
  // and the last without its line end.
  CommandLine(std::string_view program, std::string_view what, const HostConventions& host);
  CommandLine(std::string_view program, std::string_view what, const HostConventions& host,
              const Takes& takes);

  // `given`, when not null, gets the operand and the option of a run.
  Request read(int argc, const char* const argv[], Given* given = nullptr) const;

  // What a program does with a command line that asks for no run: the text of --help or
  // --version through `writeOutput` (status 0, or 1 when it could not be written), the usage
  // line through `writeError` for a refused one (status 2). Nothing for a run.
  std::optional<int> answer(Request request,
                            const std::function<bool(std::string_view)>& writeOutput,
                            const std::function<void(std::string_view)>& writeError) const;

  // The line for a refused command line, for standard error.
  std::string usageLine() const;
  // For standard output: the name and version; the usage, the exit statuses and the manual.
  std::string versionText() const;
  std::string helpText() const;

 private:
  Request readOperand(int argc, const char* const argv[], Given* given) const;
  std::string takesText() const;

  std::string_view program_;
  std::string_view what_;
  HostConventions host_;
  Takes takes_;
};

}  // namespace ratiomon

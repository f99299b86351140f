/*
 * Sorts a program's arguments into run, help, version or refused, and words the replies for the
 * three that start no run. read() settles the fixed questions first and leaves operands and
 * options to readOperand(); answer() then turns the request into text and an exit status, or into
 * nothing when the caller is to go on. Parsing and the usage texts draw on the same Takes, so what
 * is accepted and what is advertised change together.
 */
#include "run/command_line.h"

#include "runtime/exit_status.h"
#include "runtime/program_version.h"

namespace ratiomon {

CommandLine::CommandLine(std::string_view program, std::string_view what,
                         const HostConventions& host)
    : CommandLine(program, what, host, Takes{}) {}

// The program name, its description and the texts in Takes are kept as views, so the characters
// behind them must outlive this object.
CommandLine::CommandLine(std::string_view program, std::string_view what,
                         const HostConventions& host, const Takes& takes)
    : program_(program), what_(what), host_(host), takes_(takes) {}

CommandLine::Request CommandLine::read(int argc, const char* const argv[], Given* given) const {
  if (argc <= 1) {
    // With no arguments to loop over, readOperand() is still called so that given is overwritten
    // with empty values instead of keeping what the caller had in it.
    if (!takes_.operand.empty() && takes_.operandOptional) {
      return readOperand(argc, argv, given);
    }
    return takes_.operand.empty() ? Request::run : Request::refused;
  }
  // Every pointer is checked before a string_view is made from it, since building one from null is
  // undefined.
  for (int at = 1; at < argc; ++at) {
    if (argv[at] == nullptr) {
      return Request::refused;
    }
  }
  const std::string_view argument = argv[1];
  // The test for an empty helpSwitch keeps an empty argument from counting as a request for help
  // on a host that has no such switch.
  if (argc == 2 &&
      (argument == "--help" || (!host_.helpSwitch.empty() && argument == host_.helpSwitch))) {
    return Request::help;
  }
  if (argc == 2 && argument == "--version") {
    return Request::version;
  }
  // Without an operand name even a configured option is refused, because only readOperand() looks
  // at options.
  return takes_.operand.empty() ? Request::refused : readOperand(argc, argv, given);
}

// The operand once (or not at all, where it may be left out) and each option at most once, in
// any order. Anything else that starts with a dash is an option it does not know: a file or
// folder of such a name is given as .\-name or ./-name.
CommandLine::Request CommandLine::readOperand(int argc, const char* const argv[],
                                              Given* given) const {
  Given found;
  bool operandFound = false;
  for (int at = 1; at < argc; ++at) {
    const std::string_view argument = argv[at];
    // An option already found no longer matches, so a second --keep-copy falls through to the
    // operand test, fails there on its dash and is refused.
    if (!takes_.option.empty() && argument == takes_.option && !found.option) {
      found.option = true;
    } else if (!takes_.otherOption.empty() && argument == takes_.otherOption &&
               !found.otherOption) {
      found.otherOption = true;
    } else if (!argument.empty() && argument[0] != '-' && !operandFound) {
      found.operand = argument;
      operandFound = true;
    } else {
      return Request::refused;
    }
  }
  if (!operandFound && !takes_.operandOptional) {
    return Request::refused;
  }
  // Written only on success: after a refusal the caller's Given is as it was.
  if (given != nullptr) {
    *given = found;
  }
  return Request::run;
}

std::optional<int> CommandLine::answer(
    Request request, const std::function<bool(std::string_view)>& writeOutput,
    const std::function<void(std::string_view)>& writeError) const {
  switch (request) {
    case Request::run:
      return std::nullopt;
    case Request::help:
      return writeOutput(helpText()) ? ExitStatus::kGood : ExitStatus::kFailed;
    case Request::version:
      return writeOutput(versionText()) ? ExitStatus::kGood : ExitStatus::kFailed;
    case Request::refused:
      writeError(usageLine());
      return ExitStatus::kUsage;
  }
  // Reached only by a value outside the enumeration, which gets the refused status but no usage
  // line.
  return ExitStatus::kUsage;
}

std::string CommandLine::usageLine() const {
  std::string line = "usage: ";
  line += program_;
  if (takes_.operand.empty()) {
    line += " (no arguments; run it in the folder that holds RATIOMON.CFG; ";
  } else {
    line += " ";
    line += takesText();
    line += " (";
  }
  line += program_;
  line += " --help tells more)\n";
  return line;
}

// "[--keep-copy] BOARD-FOLDER", "[--mend] [--dry-run] [JOURNAL]".
std::string CommandLine::takesText() const {
  std::string text;
  for (const std::string_view option : {takes_.option, takes_.otherOption}) {
    if (!option.empty()) {
      text += "[";
      text += option;
      text += "] ";
    }
  }
  if (takes_.operandOptional) {
    text += "[";
    text += takes_.operand;
    text += "]";
  } else {
    text += takes_.operand;
  }
  return text;
}

std::string CommandLine::versionText() const {
  std::string text(program_);
  text += ' ';
  text += kProgramVersion;
  text += '\n';
  return text;
}

std::string CommandLine::helpText() const {
  std::string manual(host_.manualPage);
  // Only the first %s gives way to the program name. This is plain replacement, not formatting, so
  // other percent signs in the page stay as they are.
  if (const auto at = manual.find("%s"); at != std::string::npos) {
    manual.replace(at, 2, program_);
  }
  std::string text = "usage: ";
  text += program_;
  if (!takes_.operand.empty()) {
    text += " ";
    text += takesText();
  }
  text += "\n\n";
  text += what_;
  text += "\n\n";
  if (!takes_.option.empty()) {
    text += takes_.option;
    text += "  ";
    text += takes_.optionWhat;
    text += "\n";
  }
  if (!takes_.otherOption.empty()) {
    text += takes_.otherOption;
    text += "  ";
    text += takes_.otherOptionWhat;
    text += "\n";
  }
  text += program_;
  text += " --help     this text\n";
  text += program_;
  text += " --version  the name and version\n\nExit status:\n";
  if (takes_.statuses.empty()) {
    text += "  0    the walk went to the end of the user file, or Escape stopped it\n";
    text +=
        "  3    the same, with a warning on standard error: a setting, a file or the\n"
        "       window it took as it was, but that most likely is not what was meant\n";
    text += "  1    the run failed: a trap's message, or the failure report\n";
  } else {
    text += takes_.statuses;
  }
  text += "  2    an argument it does not take\n  ";
  text += host_.stoppedStatus;
  text += "\n\nThe manual: ";
  text += manual;
  text += '\n';
  return text;
}

}  // namespace ratiomon

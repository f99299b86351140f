#include "run/command_line.h"

#include "runtime/program_version.h"

namespace ratiomon {

CommandLine::CommandLine(std::string_view program, std::string_view what,
                         const HostConventions& host)
    : program_(program), what_(what), host_(host) {}

CommandLine::Request CommandLine::read(int argc, const char* const argv[]) const {
  if (argc <= 1) {
    return Request::run;
  }
  if (argc > 2 || argv[1] == nullptr) {
    return Request::refused;
  }
  const std::string_view argument = argv[1];
  if (argument == "--help" || (!host_.helpSwitch.empty() && argument == host_.helpSwitch)) {
    return Request::help;
  }
  if (argument == "--version") {
    return Request::version;
  }
  return Request::refused;
}

std::string CommandLine::usageLine() const {
  std::string line = "usage: ";
  line += program_;
  line += " (no arguments; run it in the folder that holds RATIOMON.CFG; ";
  line += program_;
  line += " --help tells more)\n";
  return line;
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
  if (const auto at = manual.find("%s"); at != std::string::npos) {
    manual.replace(at, 2, program_);
  }
  std::string text = "usage: ";
  text += program_;
  text += "\n\n";
  text += what_;
  text += "\n\n";
  text += program_;
  text += " --help     this text\n";
  text += program_;
  text += " --version  the name and version\n\nExit status:\n";
  text += "  0    the walk went to the end of the user file, or Escape stopped it\n";
  text += "  3    the same, with a warning on standard error\n";
  text += "  1    the run failed: a trap's message, or the failure report\n";
  text += "  2    an argument it does not take\n  ";
  text += host_.stoppedStatus;
  text += "\n\nThe manual: ";
  text += manual;
  text += '\n';
  return text;
}

}  // namespace ratiomon

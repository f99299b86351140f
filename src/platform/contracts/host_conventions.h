#pragma once

#include <string_view>

namespace ratiomon {

// What sets the system a sysop runs us on apart when the sysop is told what went wrong and how
// to mend it: how a path names a file there, what the sysop calls the window the screen is in,
// the device that gives no input, how to give a text file CR LF line ends, and what a path to
// the board's user file looks like. Every text that differs between systems takes it.
struct HostConventions {
  // A DOS path (drive letter, backslashes) names a file as written.
  bool dosPaths;
  // Blanks and periods at the end of a name are dropped from it, as Win32 and DOS drop them.
  bool dropsTrailingBlanksAndPeriods;
  // File names are read in the OEM code page, the one a DOS board and DOS editors write.
  bool oemNames;
  std::string_view window;      // where the status screen is shown
  std::string_view nullDevice;  // standard input that gives nothing, as a scheduled run has it
  std::string_view zeroSource;  // what gives nothing but bytes 0 in place of a text file
  std::string_view crLfHowTo;
  std::string_view examplePath;
  // What --help names: the switch DOS programs answer with help besides --help (empty where
  // there is none), the exit status of a stopped run as a shell shows it, and where the manual
  // page is, with %s where the program's name goes.
  std::string_view helpSwitch;
  std::string_view stoppedStatus;
  std::string_view manualPage;
  // How a line of a text file this program writes for a sysop ends (the nightly's files).
  std::string_view lineEnd;

  // Linux and other Unix systems: a backslash or a drive letter is part of a file name, and a
  // name is the bytes written.
  static constexpr HostConventions unix() {
    return {false,
            false,
            false,
            "terminal",
            "/dev/null",
            "a device such as /dev/zero, or a pipe that sends nothing else",
            "with unix2dos RATIOMON.CFG (from the package dos2unix)",
            "/srv/bbs/USERS.DAT",
            "",
            "128+n  stopped by signal n (TERM, INT or HUP)",
            "man %s",
            "\n"};
  }

  // Windows: DOS paths work as written; Notepad keeps whatever line ends a file has, so the
  // advice is a PowerShell line that rewrites the file with CR LF.
  static constexpr HostConventions windows() {
    return {true,
            true,
            true,
            "console window",
            "NUL",
            "a file that a crash left full of zero bytes, or a pipe that sends nothing else",
            "in PowerShell with (Get-Content RATIOMON.CFG) | Set-Content RATIOMON.CFG",
            "C:\\BBS\\USERS.DAT",
            "/?",
            "-1073741510  (0xC000013A) stopped by Ctrl-C, Ctrl-Break or closing the window",
            "%s.txt beside the program",
            "\r\n"};
  }
};

}  // namespace ratiomon

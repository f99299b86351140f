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
  // How to make a RATIOMON.CFG saved as UTF-16 a file of one byte a character again.
  std::string_view utf16HowTo;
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
  // name is the bytes written. iconv (of the C library) converts a UTF-16 file into the board's
  // code page; named UTF-16LE or UTF-16BE, it would take the mark for a character that code
  // page lacks and convert nothing.
  static constexpr HostConventions unix() {
    return {false,
            false,
            false,
            "terminal",
            "/dev/null",
            "a device such as /dev/zero, or a pipe that sends nothing else",
            "with unix2dos RATIOMON.CFG (from the package dos2unix)",
            "convert it with iconv -f UTF-16 -t CP437 RATIOMON.CFG > RATIOMON.NEW && mv "
            "RATIOMON.NEW RATIOMON.CFG (UTF-16 alone, without LE or BE: iconv then takes the byte "
            "order from the mark and drops it)",
            "/srv/bbs/USERS.DAT",
            "",
            "128+n  stopped by signal n (TERM, INT or HUP)",
            "man %s",
            "\n"};
  }

  // Windows: DOS paths work as written; Notepad keeps whatever line ends a file has, so the
  // advice is a PowerShell line that rewrites the file with CR LF; Notepad's Save As rewrites
  // a UTF-16 file in one byte a character.
  static constexpr HostConventions windows() {
    return {true,
            true,
            true,
            "console window",
            "NUL",
            "a file that a crash left full of zero bytes, or a pipe that sends nothing else",
            "in PowerShell with (Get-Content RATIOMON.CFG) | Set-Content RATIOMON.CFG",
            "in Notepad choose File, Save As, set the encoding to \"ANSI\" or \"UTF-8\" and "
            "save it again",
            "C:\\BBS\\USERS.DAT",
            "/?",
            "-1073741510  (0xC000013A) stopped by Ctrl-C, Ctrl-Break or closing the window",
            "%s.txt beside the program",
            "\r\n"};
  }
};

}  // namespace ratiomon

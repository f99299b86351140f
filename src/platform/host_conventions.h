#pragma once

#include <string_view>

namespace ratiomon {

// What sets the system a sysop runs us on apart when the sysop is told how to mend a file:
// whether a DOS path (drive letter, backslashes) names a file as written, how to give a text
// file CR LF line ends there, and what a path to the board's user file looks like.
struct HostConventions {
  bool dosPaths = false;
  std::string_view crLfHowTo;
  std::string_view examplePath;

  // Linux and other Unix systems: a backslash or a drive letter is part of a file name.
  static constexpr HostConventions unix() {
    return {false, "with unix2dos RATIOMON.CFG (from the package dos2unix)", "/srv/bbs/USERS.DAT"};
  }

  // Windows: DOS paths work as written; Notepad keeps whatever line ends a file has, so the
  // advice is a PowerShell line that rewrites the file with CR LF.
  static constexpr HostConventions windows() {
    return {true, "in PowerShell with (Get-Content RATIOMON.CFG) | Set-Content RATIOMON.CFG",
            "C:\\BBS\\USERS.DAT"};
  }
};

}  // namespace ratiomon

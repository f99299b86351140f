#pragma once

#include <array>
#include <string>

namespace ratiomon {

// What loadSettings took of a configuration file, kept so that a sysop can be told which line
// a failure or a doubtful value came from and what that line held.
struct SettingsTrace {
  static constexpr int kLines = 6;

  // The mark an editor wrote at the very start of the file to name its encoding, if any. A
  // UTF-8 mark is skipped; a UTF-16 one stops the load before line 1.
  enum class Mark { none, utf8, utf16LittleEndian, utf16BigEndian };
  Mark mark = Mark::none;

  // Lines read and, for the four number lines, converted and stored: the load stopped at line
  // taken + 1 when it failed.
  int taken = 0;

  // The lines as read, from line 1. A line that was read but could not be converted is here
  // too; one whose reading failed is not.
  std::array<std::string, kLines> lines;
};

}  // namespace ratiomon

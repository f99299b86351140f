#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/settings_trace.h"
#include "platform/contracts/input_file.h"

namespace ratiomon {

// The longest configuration line the reader takes, in bytes taken from the file: 0x00 bytes,
// which never reach the line, count too.
inline constexpr std::size_t kLongestConfigLine = 32766;

// The words a too-long line that held nothing but 0x00 fails with.
inline constexpr const char* kOnlyNulBytes = "the line holds only NUL bytes";

// The words a file saved in UTF-16 fails with: its lines are no lines of bytes.
inline constexpr const char* kUtf16Text = "the file is UTF-16 text";

// Takes a configuration file apart into lines. Only a carriage return that starts a line or
// follows a byte other than a line feed ends a line; a line feed right after it belongs to the
// line end, any other byte there begins the next line. A line feed alone is part of the line.
// 0x1A ends the file as if the file stopped there: neither it nor anything behind it is read.
// 0x00 never reaches a line, but is otherwise a byte like any other (so a CR after LF 0x00 ends
// the line). Every other byte is kept; nothing is trimmed.
//
// The reader keeps the byte it looked at after a carriage return, so one reader must serve all
// the lines of a file. It does not own the file.
class ConfigLineReader {
 public:
  explicit ConfigLineReader(InputFile& file) : file_(file) {}

  // The next line. At the end of the file (or at 0x1A) the line collected so far is returned,
  // even when empty. Raises Failure(inputPastEnd) when no byte is left at the call and
  // Failure(lineTooLong) for a line that has taken more than kLongestConfigLine bytes without
  // ending, with the reason kOnlyNulBytes when every one of them was 0x00.
  std::string readConfigLine();

  // Asked once, before the first line: takes the byte order mark an editor may have written at
  // the start of the file and says which it was. Notepad wrote EF BB BF ("UTF-8 with BOM") by
  // default for years; no path begins with it. FF FE and FE FF begin a UTF-16 file; the bytes
  // of any other start are left for the first line, 0x1A and 0x00 as always.
  SettingsTrace::Mark takeMark();

 private:
  static constexpr int kEnd = -1;
  static constexpr int kNothing = -2;

  // The next byte, or kEnd once the file has ended; the file is not read past its end.
  int take();

  InputFile& file_;
  // Bytes looked at but left for a line, the next one last: the byte after a carriage return,
  // or the start of a file that held no mark.
  std::vector<int> pending_;
  bool ended_ = false;
};

}  // namespace ratiomon

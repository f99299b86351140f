#pragma once

#include <string>
#include <string_view>

#include "platform/screen_frame.h"

namespace ratiomon {

// The screen as plain text, for output that is not a terminal or console: 25 lines, each cell
// as its code page 437 glyph in UTF-8, trailing blanks (and cells of byte 0, which show as
// blanks) trimmed, each line ended by `lineEnd`. No escape sequence or control byte can appear.
class ScreenText {
 public:
  static std::string plain(const ScreenFrame& frame, std::string_view lineEnd);
};

}  // namespace ratiomon

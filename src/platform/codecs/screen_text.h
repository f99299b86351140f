#pragma once

#include <string>
#include <string_view>

#include "platform/codecs/glyph_form.h"
#include "platform/contracts/screen_frame.h"

namespace ratiomon {

// The screen as plain text, for output that is not a terminal or console, or a terminal that
// takes no sequences: 25 lines, each cell as its code page 437 glyph in `form` (UTF-8 in files
// and pipes, whatever reads them later), trailing blanks (and cells of byte 0, which show as
// blanks) trimmed, each line ended by `lineEnd`. No escape sequence or control byte can appear.
class ScreenText {
 public:
  static std::string plain(const ScreenFrame& frame, std::string_view lineEnd,
                           GlyphForm form = GlyphForm::utf8);
};

}  // namespace ratiomon

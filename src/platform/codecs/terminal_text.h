#pragma once

#include <string>
#include <string_view>

#include "platform/codecs/glyph_form.h"

namespace ratiomon {

// Text written to a terminal or console that may carry bytes of user records (the run log's
// entry lines hold the first 16 bytes of a name as stored), made safe to show: printable ASCII
// and each CR LF line end stay as they are, and every other byte becomes its code page 437
// glyph in the terminal's form, the glyph the status screen shows for it. So ESC, C1 bytes and
// a lone CR or line feed never reach the terminal as controls, and a name reads as on the
// screen.
//
// Text may come in pieces: a CR that ends a piece is held until the next byte says whether it
// ends a line; finish() gives a CR still held as its glyph.
class TerminalText {
 public:
  explicit TerminalText(GlyphForm form);

  // The terminal's text for the next piece of bytes.
  std::string take(std::string_view bytes);

  // The terminal's text for the bytes of one field of a record (a user's name as stored): each
  // byte but printable ASCII becomes its glyph, CR and LF included, so that only the text's own
  // line ends end lines. A CR held from the last piece is no line end then, and comes first as
  // its glyph.
  std::string takeField(std::string_view bytes);

  // A CR held at the end of the last piece, as its glyph; empty otherwise.
  std::string finish();

 private:
  GlyphForm form_;
  bool heldCr_ = false;
};

}  // namespace ratiomon

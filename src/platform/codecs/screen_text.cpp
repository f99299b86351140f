#include "platform/codecs/screen_text.h"

#include "platform/codecs/cp437.h"

namespace ratiomon {

std::string ScreenText::plain(const ScreenFrame& frame, std::string_view lineEnd, GlyphForm form) {
  const Cp437::Glyphs& glyphs = Cp437::glyphs(form);
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    int last = kScreenColumns;
    while (last > 0 && (frame.at(row, last).byte == ' ' || frame.at(row, last).byte == 0)) {
      --last;
    }
    for (int column = 1; column <= last; ++column) {
      text += glyphs[frame.at(row, column).byte];
    }
    text += lineEnd;
  }
  return text;
}

}  // namespace ratiomon

#include "report/text_screen.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
TextScreen::TextScreen() {}
void TextScreen::setColours(int, int) {}
void TextScreen::clear() {}
void TextScreen::moveTo(int, int) {}
void TextScreen::writeText(std::string_view) {}
void TextScreen::writeNumber(float) {}
void TextScreen::lineEnd() {}

}  // namespace ratiomon

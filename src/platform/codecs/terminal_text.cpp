#include "platform/codecs/terminal_text.h"

#include <cstdint>

#include "platform/codecs/cp437.h"

namespace ratiomon {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

bool isPrintableAscii(char byte) {
  return byte >= 0x20 && byte <= 0x7E;
}

}  // namespace

TerminalText::TerminalText(GlyphForm form) : form_(form) {}

std::string TerminalText::take(std::string_view bytes) {
  const Cp437::Glyphs& glyphs = Cp437::glyphs(form_);
  const auto glyphOf = [&glyphs](char byte) { return glyphs[static_cast<std::uint8_t>(byte)]; };
  std::string text;
  text.reserve(bytes.size() + (heldCr_ ? 1 : 0));
  for (const char byte : bytes) {
    if (heldCr_) {
      heldCr_ = false;
      if (byte == kLf) {
        text += kCr;
        text += kLf;
        continue;
      }
      text += glyphOf(kCr);
    }
    if (isPrintableAscii(byte)) {
      text += byte;
    } else if (byte == kCr) {
      heldCr_ = true;
    } else {
      text += glyphOf(byte);
    }
  }
  return text;
}

std::string TerminalText::takeField(std::string_view bytes) {
  const Cp437::Glyphs& glyphs = Cp437::glyphs(form_);
  std::string text = finish();
  text.reserve(text.size() + bytes.size());
  for (const char byte : bytes) {
    if (isPrintableAscii(byte)) {
      text += byte;
    } else {
      text += glyphs[static_cast<std::uint8_t>(byte)];
    }
  }
  return text;
}

std::string TerminalText::finish() {
  if (!heldCr_) {
    return {};
  }
  heldCr_ = false;
  return std::string(Cp437::glyphs(form_)[static_cast<std::uint8_t>(kCr)]);
}

}  // namespace ratiomon

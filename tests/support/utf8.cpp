/*
 * Decodes UTF-8 one sequence at a time: the lead byte gives the length, each continuation byte
 * adds six bits, and the finished code point is checked before it is kept. One bad sequence
 * discards the whole result.
 */
#include "support/utf8.h"

namespace ratiomon::testing {

int utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  // 0xC0 and 0xC1 could only start overlong ASCII, so the overlong check needs no two-byte case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
  std::u32string decoded;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const int length = utf8SequenceLength(lead);
    if (length == 0 || at + length > bytes.size()) {
      return std::nullopt;
    }
    // The mask keeps the lead's payload bits: E2 96 88 gives 0x2, then 0x96, then 0x2588.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) {
        return std::nullopt;
      }
      point = (point << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    if (overlong || surrogate || point > 0x10FFFF) {
      return std::nullopt;
    }
    decoded.push_back(point);
    at += length;
  }
  return decoded;
}

}  // namespace ratiomon::testing

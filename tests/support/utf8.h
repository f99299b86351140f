#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ratiomon::testing {

// Decodes strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// truncated sequence. Returns nothing when the bytes are not valid UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view bytes);

// The length of the UTF-8 sequence that a lead byte starts, or 0 when it cannot start one.
int utf8SequenceLength(unsigned char lead);

}  // namespace ratiomon::testing

#include "platform/codecs/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ratiomon {
namespace {

using namespace std::string_literals;
using Keys = std::vector<std::string>;

std::string ext(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

// Feeds `bytes` in pieces that end at the given cut positions, taking every key each piece
// completes; at the end says that no more bytes are coming and takes what is left.
Keys decode(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  KeyDecoder decoder;
  Keys keys;
  std::size_t from = 0;
  auto feedUpTo = [&](std::size_t to) {
    decoder.feed(std::string_view(bytes).substr(from, to - from));
    from = to;
    for (std::string key = decoder.takeKey(); !key.empty(); key = decoder.takeKey()) {
      keys.push_back(key);
    }
  };
  for (std::size_t cut : cuts) {
    feedUpTo(cut);
  }
  feedUpTo(bytes.size());
  while (!decoder.empty()) {
    const std::string key = decoder.takeKey(KeyDecoder::Input::complete);
    if (!key.empty()) {
      keys.push_back(key);
    }
  }
  return keys;
}

std::string printable(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      text += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
  }
  return text;
}

struct Case {
  std::string bytes;
  Keys keys;
};

// "\033" is ESC; written in octal so that a following letter or digit is not read as part of
// the escape.
const Case kCases[] = {
    // Ordinary keys, Ctrl-@ and Backspace's DEL.
    {"a", {"a"}},
    {"\r", {"\r"}},
    {"\x7f", {"\b"}},
    {"\0"s, {ext(3)}},
    {"\xe9", {"\xe9"}},
    // Escape itself, once nothing more comes; twice.
    {"\033", {"\033"}},
    {"\033\033", {"\033", "\033"}},
    {"ab\033", {"a", "b", "\033"}},
    // Cursor keys in CSI and SS3 form.
    {"\033[A", {ext(72)}},
    {"\033[B", {ext(80)}},
    {"\033[C", {ext(77)}},
    {"\033[D", {ext(75)}},
    {"\033OA", {ext(72)}},
    {"\033OB", {ext(80)}},
    {"\033OC", {ext(77)}},
    {"\033OD", {ext(75)}},
    {"\033[H", {ext(71)}},
    {"\033OH", {ext(71)}},
    {"\033[F", {ext(79)}},
    {"\033OF", {ext(79)}},
    {"\033[E", {ext(76)}},
    {"\033[Z", {ext(15)}},
    // Editing keys, VT220 style.
    {"\033[1~", {ext(71)}},
    {"\033[7~", {ext(71)}},
    {"\033[4~", {ext(79)}},
    {"\033[8~", {ext(79)}},
    {"\033[2~", {ext(82)}},
    {"\033[3~", {ext(83)}},
    {"\033[5~", {ext(73)}},
    {"\033[6~", {ext(81)}},
    // Function keys in every form.
    {"\033OP", {ext(59)}},
    {"\033OQ", {ext(60)}},
    {"\033OR", {ext(61)}},
    {"\033OS", {ext(62)}},
    {"\033[11~", {ext(59)}},
    {"\033[12~", {ext(60)}},
    {"\033[13~", {ext(61)}},
    {"\033[14~", {ext(62)}},
    {"\033[[A", {ext(59)}},
    {"\033[[B", {ext(60)}},
    {"\033[[C", {ext(61)}},
    {"\033[[D", {ext(62)}},
    {"\033[[E", {ext(63)}},
    {"\033[15~", {ext(63)}},
    {"\033[17~", {ext(64)}},
    {"\033[18~", {ext(65)}},
    {"\033[19~", {ext(66)}},
    {"\033[20~", {ext(67)}},
    {"\033[21~", {ext(68)}},
    {"\033[23~", {ext(133)}},
    {"\033[24~", {ext(134)}},
    // xterm modifiers: Shift 2, Alt 3, Ctrl 5, Ctrl-Alt 7, Meta 9.
    {"\033[1;5A", {ext(141)}},
    {"\033[1;5B", {ext(145)}},
    {"\033[1;5D", {ext(115)}},
    {"\033[1;5C", {ext(116)}},
    {"\033[1;5H", {ext(119)}},
    {"\033[1;5F", {ext(117)}},
    {"\033[5;5~", {ext(132)}},
    {"\033[6;5~", {ext(118)}},
    {"\033[3;5~", {ext(147)}},
    {"\033[1;2A", {ext(72)}},
    {"\033[1;3B", {ext(160)}},
    {"\033[1;7C", {ext(157)}},
    {"\033[1;9A", {ext(152)}},
    {"\033[2;3~", {ext(162)}},
    {"\033[1;2P", {ext(84)}},
    {"\033[1;5Q", {ext(95)}},
    {"\033[1;3S", {ext(107)}},
    {"\033[15;2~", {ext(88)}},
    {"\033[21;5~", {ext(103)}},
    {"\033[21;3~", {ext(113)}},
    {"\033[23;2~", {ext(135)}},
    {"\033[24;5~", {ext(138)}},
    {"\033[24;3~", {ext(140)}},
    {"\033O2P", {ext(84)}},
    {"\033O5D", {ext(115)}},
    // rxvt: Shift and Ctrl arrows, '$' '^' '@' endings, Shift-F3..F10 as F13..F20.
    {"\033[a", {ext(72)}},
    {"\033Od", {ext(115)}},
    {"\033Oc", {ext(116)}},
    {"\033Oa", {ext(141)}},
    {"\033[7$", {ext(71)}},
    {"\033[7^", {ext(119)}},
    {"\033[2^", {ext(146)}},
    {"\033[11^", {ext(94)}},
    {"\033[23$", {ext(135)}},
    {"\033[24@", {ext(138)}},
    {"\033[25~", {ext(86)}},
    {"\033[34~", {ext(93)}},
    {"\033\033[A", {ext(152)}},
    {"\033\033OD", {ext(155)}},
    {"\033\033[11~", {ext(104)}},
    // The keypad in application mode.
    {"\033OM", {"\r"}},
    {"\033Op", {"0"}},
    {"\033Oy", {"9"}},
    {"\033Ok", {"+"}},
    // Alt with a key.
    {"\033a", {ext(30)}},
    {"\033Q", {ext(16)}},
    {"\033p", {ext(25)}},
    {"\033l", {ext(38)}},
    {"\033z", {ext(44)}},
    {"\033m", {ext(50)}},
    {"\0331", {ext(120)}},
    {"\0330", {ext(129)}},
    {"\033-", {ext(130)}},
    {"\033=", {ext(131)}},
    {"\033 ", {ext(57)}},
    {"\033\x7f", {ext(14)}},
    {"\033\t", {ext(165)}},
    {"\033\r", {ext(28)}},
    {"\033\0"s, {ext(3)}},
    {"\033\x01", {"\x01"}},
    // An introducer with nothing after it is Alt with that character.
    {"\033[", {ext(26)}},
    {"\033O", {ext(24)}},
    {"\033P", {ext(25)}},
    {"\033]", {ext(27)}},
    // Unknown sequences are consumed whole and give nothing; what follows them is decoded.
    {"\033[?1;2c", {}},
    {"\033[200~", {}},
    {"\033[1;5X", {}},
    {"\033[<0;10;20M", {}},
    {"\033[99zq", {"q"}},
    {"\033Oz", {}},
    {"\033Ozq", {"q"}},
    {"\033[[Z", {}},
    {"\033]11;rgb:ffff/ffff/ffff\a", {}},
    {"\033]0;title\033\\x", {"x"}},
    {"\033P1$r0m\033\\", {}},
    {"\033_hidden\x18y", {"y"}},
    // A sequence cut short by a control byte, or by the start of another.
    {"\033[1\r", {"\r"}},
    {"\033[\r", {ext(26), "\r"}},
    {"\033O\r", {ext(24), "\r"}},
    {"\033]abc\033[A", {ext(72)}},
    {"\033[1;\033[B", {ext(80)}},
    // A sequence that never ends is dropped once nothing more comes.
    {"\033[1;5", {}},
    {"\033]title", {}},
    {"\033]title\033", {"\033"}},
    // Keys in a row.
    {"x\033[Ay", {"x", ext(72), "y"}},
    {"\033[A\033", {ext(72), "\033"}},
    {"\033\033x", {ext(1), "x"}},
    {"\033\033\033", {ext(1), "\033"}},
    {"\033\033[\r", {ext(26), "\r"}},
    {"\033OP\033[24~\033[1;5D\033b", {ext(59), ext(134), ext(115), ext(48)}},
};

// Every way of cutting the bytes into pieces; for long inputs, every way of cutting them into
// up to three pieces and into single bytes, which keeps the count of splits small.
std::vector<std::vector<std::size_t>> splits(std::size_t length) {
  std::vector<std::vector<std::size_t>> all;
  const std::size_t gaps = length - 1;
  if (gaps <= 12) {
    for (unsigned mask = 0; mask < (1u << gaps); ++mask) {
      std::vector<std::size_t> cuts;
      for (std::size_t gap = 0; gap < gaps; ++gap) {
        if (mask & (1u << gap)) {
          cuts.push_back(gap + 1);
        }
      }
      all.push_back(cuts);
    }
    return all;
  }
  all.push_back({});
  std::vector<std::size_t> everyByte;
  for (std::size_t first = 1; first < length; ++first) {
    everyByte.push_back(first);
    all.push_back({first});
    for (std::size_t second = first + 1; second < length; ++second) {
      all.push_back({first, second});
    }
  }
  all.push_back(everyByte);
  return all;
}

TEST(KeyDecoderTest, DecodesEveryCaseFedInEverySplit) {
  for (const Case& c : kCases) {
    for (const std::vector<std::size_t>& cuts : splits(c.bytes.size())) {
      std::string at;
      for (std::size_t cut : cuts) {
        at += std::to_string(cut) + " ";
      }
      ASSERT_EQ(decode(c.bytes, cuts), c.keys)
          << "input " << printable(c.bytes) << ", cut at " << at;
    }
  }
}

TEST(KeyDecoderTest, WaitsOnLoneEscAndUnfinishedSequences) {
  const struct {
    std::string bytes;
    bool waiting;
  } cases[] = {
      {"\033", true},     {"\033[", true},     {"\033[1;5", true},  {"\033O", true},
      {"\033O5", true},   {"\033[[", true},    {"\033]0;ti", true}, {"\033]0;ti\033", true},
      {"\033\033", true}, {"\033\033[", true}, {"a", false},        {"\033[A", false},
      {"\033x", false},   {"", false},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.bytes);
    if (c.waiting) {
      EXPECT_EQ(decoder.takeKey(), "") << printable(c.bytes);
    }
    EXPECT_EQ(decoder.waiting(), c.waiting) << printable(c.bytes);
  }
}

// Bytes drawn mostly from those that make up sequences, so that random input hits their
// corners: introducers, parameters, finals, terminators, NUL and ESC itself.
std::string randomBytes(std::mt19937& random, std::size_t count) {
  static const std::string common =
      "\033\033\033[[O];~$^@\\\a\x18\0"s
      "0123456789ABCDPZabcdxM\r\x7f";
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    if (random() % 4 == 0) {
      bytes += static_cast<char>(random() % 256);
    } else {
      bytes += common[random() % common.size()];
    }
  }
  return bytes;
}

TEST(KeyDecoderTest, RandomInputNeverGivesBareEscOrLoneNul) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = randomBytes(random, 400);
    KeyDecoder decoder;
    Keys keys;       // taken while more bytes may come
    Keys completed;  // taken after the caller said none would
    std::size_t from = 0;
    while (from < bytes.size()) {
      const std::size_t piece = 1 + random() % 12;
      decoder.feed(std::string_view(bytes).substr(from, piece));
      from += piece;
      for (std::string key = decoder.takeKey(); !key.empty(); key = decoder.takeKey()) {
        keys.push_back(key);
      }
      if (decoder.waiting() && random() % 3 == 0) {
        completed.push_back(decoder.takeKey(KeyDecoder::Input::complete));
      }
    }
    while (!decoder.empty()) {
      completed.push_back(decoder.takeKey(KeyDecoder::Input::complete));
    }
    for (const std::string& key : keys) {
      ASSERT_NE(key, "\033") << printable(bytes);
    }
    for (const Keys* list : {&keys, &completed}) {
      for (const std::string& key : *list) {
        ASSERT_NE(key, "\0"s) << printable(bytes);
        ASSERT_TRUE(key.size() <= 1 || (key.size() == 2 && key[0] == '\0'))
            << printable(key) << " from " << printable(bytes);
      }
    }
  }
}

TEST(KeyDecoderTest, RandomInputDecodesTheSameInAnySplit) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const std::string bytes = randomBytes(random, 300);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1 + random() % 5; at < bytes.size(); at += 1 + random() % 5) {
      cuts.push_back(at);
    }
    ASSERT_EQ(decode(bytes, cuts), decode(bytes, {})) << printable(bytes);
  }
}

}  // namespace
}  // namespace ratiomon

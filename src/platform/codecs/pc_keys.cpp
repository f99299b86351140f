#include "platform/codecs/pc_keys.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ratiomon {

namespace {

struct PcCodes {
  unsigned char plain, shift, ctrl, alt;
};

// Indexed by PcKeys::Named.
constexpr std::array<PcCodes, 24> kPcCodes{{
    {72, 72, 141, 152},    // up
    {80, 80, 145, 160},    // down
    {75, 75, 115, 155},    // left
    {77, 77, 116, 157},    // right
    {71, 71, 119, 151},    // home
    {79, 79, 117, 159},    // end
    {73, 73, 132, 153},    // page up
    {81, 81, 118, 161},    // page down
    {82, 82, 146, 162},    // insert
    {83, 83, 147, 163},    // delete
    {76, 76, 143, 76},     // keypad 5
    {15, 15, 148, 165},    // Shift-Tab; Ctrl and Alt give the PC's Ctrl-Tab and Alt-Tab
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
}};

std::string extended(unsigned char code) {
  return std::string{'\0', static_cast<char>(code)};
}

// The PC's Alt code for a printable character: the scan code of its key on the US layout, or
// the Alt code of the digit or punctuation key it is the shifted form of.
unsigned char altCode(char c) {
  constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr unsigned char rowStarts[] = {16, 30, 44};
  const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (std::size_t row = 0; row < 3; ++row) {
    const std::size_t at = rows[row].find(lower);
    if (at != std::string_view::npos) {
      return static_cast<unsigned char>(rowStarts[row] + at);
    }
  }
  // Each pair names the plain and the shifted character of one key.
  struct KeyPair {
    char plain, shifted;
    unsigned char code;
  };
  constexpr KeyPair keys[] = {
      {'1', '!', 120}, {'2', '@', 121}, {'3', '#', 122}, {'4', '$', 123}, {'5', '%', 124},
      {'6', '^', 125}, {'7', '&', 126}, {'8', '*', 127}, {'9', '(', 128}, {'0', ')', 129},
      {'-', '_', 130}, {'=', '+', 131}, {'[', '{', 26},  {']', '}', 27},  {';', ':', 39},
      {'\'', '"', 40}, {'`', '~', 41},  {'\\', '|', 43}, {',', '<', 51},  {'.', '>', 52},
      {'/', '?', 53},  {' ', ' ', 57},
  };
  for (const KeyPair& key : keys) {
    if (c == key.plain || c == key.shifted) {
      return key.code;
    }
  }
  return 0;
}

// The key text of Alt held with the key that sends byte c on its own.
std::string altKeyText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == 0x00) {
    return extended(3);
  }
  if (byte == 0x1b) {
    return extended(1);
  }
  if (byte == 0x08 || byte == 0x7f) {
    return extended(14);
  }
  if (byte == '\t') {
    return extended(165);
  }
  if (byte == '\r' || byte == '\n') {
    return extended(28);
  }
  if (byte >= 0x20 && byte < 0x7f) {
    return extended(altCode(c));
  }
  return std::string(1, c);
}

std::string plainKeyText(char c) {
  if (c == '\0') {
    return extended(3);
  }
  if (c == '\x7f') {
    return std::string(1, '\b');
  }
  return std::string(1, c);
}

}  // namespace

std::string PcKeys::named(Named key, unsigned modifiers) {
  const PcCodes& codes = kPcCodes[static_cast<std::size_t>(key)];
  if (modifiers & kAlt) {
    return extended(codes.alt);
  }
  if (modifiers & kCtrl) {
    return extended(codes.ctrl);
  }
  if (modifiers & kShift) {
    return extended(codes.shift);
  }
  return extended(codes.plain);
}

std::string PcKeys::character(char c, unsigned modifiers) {
  return (modifiers & kAlt) ? altKeyText(c) : plainKeyText(c);
}

}  // namespace ratiomon

#include "platform/codecs/key_decoder.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/codecs/pc_keys.h"

namespace ratiomon {

namespace {

constexpr char kEsc = '\x1b';

using NamedKey = PcKeys::Named;
constexpr unsigned kShift = PcKeys::kShift;
constexpr unsigned kAlt = PcKeys::kAlt;
constexpr unsigned kCtrl = PcKeys::kCtrl;

// What the bytes at the front of the buffer amount to.
struct Step {
  enum class Kind {
    named,      // a cursor, editing or function key
    character,  // a key with a character: plain, or with Alt when `modifiers` says so
    nothing,    // a sequence that names no key, consumed
    escapeKey,  // the Escape key itself
    needMore,   // the bytes so far begin a sequence that is not finished
  };
  Kind kind = Kind::nothing;
  std::size_t length = 0;
  NamedKey key = NamedKey::up;
  unsigned modifiers = 0;
  char character = 0;
};

Step named(NamedKey key, unsigned modifiers, std::size_t length) {
  return {Step::Kind::named, length, key, modifiers, 0};
}
Step character(char c, unsigned modifiers, std::size_t length) {
  return {Step::Kind::character, length, NamedKey::up, modifiers, c};
}
Step nothing(std::size_t length) {
  return {Step::Kind::nothing, length, NamedKey::up, 0, 0};
}
Step needMore() {
  return {Step::Kind::needMore, 0, NamedKey::up, 0, 0};
}
Step escapeKey() {
  return {Step::Kind::escapeKey, 1, NamedKey::up, 0, 0};
}

bool isSequenceByte(unsigned char b) {
  return b >= 0x20 && b <= 0x7e;
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// xterm's modifier parameter: 1 + a bit mask of Shift 1, Alt 2, Ctrl 4, Meta 8.
unsigned xtermModifiers(int parameter) {
  if (parameter < 2) {
    return 0;
  }
  const unsigned bits = static_cast<unsigned>(parameter - 1);
  unsigned modifiers = 0;
  if (bits & 1) {
    modifiers |= kShift;
  }
  if (bits & (2 | 8)) {
    modifiers |= kAlt;
  }
  if (bits & 4) {
    modifiers |= kCtrl;
  }
  return modifiers;
}

// Splits "1;5" into numbers; an empty field is 0. Fails on anything but digits and ';'.
std::optional<std::vector<int>> parseParameters(std::string_view text) {
  std::vector<int> numbers(1, 0);
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (isDigit(c)) {
      int& n = numbers.back();
      n = n > 9999 ? n : n * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The key of a cursor or function key's final letter, shared by CSI and SS3.
std::optional<NamedKey> letterKey(char final) {
  switch (final) {
    case 'A':
      return NamedKey::up;
    case 'B':
      return NamedKey::down;
    case 'C':
      return NamedKey::right;
    case 'D':
      return NamedKey::left;
    case 'H':
      return NamedKey::home;
    case 'F':
      return NamedKey::end;
    case 'E':
      return NamedKey::center;
    case 'P':
      return NamedKey::f1;
    case 'Q':
      return NamedKey::f2;
    case 'R':
      return NamedKey::f3;
    case 'S':
      return NamedKey::f4;
    default:
      return std::nullopt;
  }
}

// rxvt's unmodified-letter forms: lower case a-d are the arrows with Shift (after CSI) or with
// Ctrl (after SS3).
std::optional<NamedKey> rxvtArrow(char final) {
  switch (final) {
    case 'a':
      return NamedKey::up;
    case 'b':
      return NamedKey::down;
    case 'c':
      return NamedKey::right;
    case 'd':
      return NamedKey::left;
    default:
      return std::nullopt;
  }
}

// The keys of the VT220-style "CSI n ~" forms. rxvt and the Linux console send Shift-F3 to
// Shift-F10 as F13 to F20 (25 to 34); Shift-F1 and Shift-F2 come as F11 and F12 there.
struct TildeKey {
  NamedKey key;
  unsigned modifiers;
};
std::optional<TildeKey> tildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return TildeKey{NamedKey::home, 0};
    case 2:
      return TildeKey{NamedKey::insert, 0};
    case 3:
      return TildeKey{NamedKey::del, 0};
    case 4:
    case 8:
      return TildeKey{NamedKey::end, 0};
    case 5:
      return TildeKey{NamedKey::pageUp, 0};
    case 6:
      return TildeKey{NamedKey::pageDown, 0};
    case 11:
      return TildeKey{NamedKey::f1, 0};
    case 12:
      return TildeKey{NamedKey::f2, 0};
    case 13:
      return TildeKey{NamedKey::f3, 0};
    case 14:
      return TildeKey{NamedKey::f4, 0};
    case 15:
      return TildeKey{NamedKey::f5, 0};
    case 17:
      return TildeKey{NamedKey::f6, 0};
    case 18:
      return TildeKey{NamedKey::f7, 0};
    case 19:
      return TildeKey{NamedKey::f8, 0};
    case 20:
      return TildeKey{NamedKey::f9, 0};
    case 21:
      return TildeKey{NamedKey::f10, 0};
    case 23:
      return TildeKey{NamedKey::f11, 0};
    case 24:
      return TildeKey{NamedKey::f12, 0};
    case 25:
      return TildeKey{NamedKey::f3, kShift};
    case 26:
      return TildeKey{NamedKey::f4, kShift};
    case 28:
      return TildeKey{NamedKey::f5, kShift};
    case 29:
      return TildeKey{NamedKey::f6, kShift};
    case 31:
      return TildeKey{NamedKey::f7, kShift};
    case 32:
      return TildeKey{NamedKey::f8, kShift};
    case 33:
      return TildeKey{NamedKey::f9, kShift};
    case 34:
      return TildeKey{NamedKey::f10, kShift};
    default:
      return std::nullopt;
  }
}

// s begins with ESC '[' and has at least one byte after them.
Step decodeCsi(std::string_view s, bool complete) {
  if (s[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    if (s.size() < 4) {
      return complete ? nothing(3) : needMore();
    }
    if (s[3] >= 'A' && s[3] <= 'E') {
      return named(static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (s[3] - 'A')), 0, 4);
    }
    return isSequenceByte(static_cast<unsigned char>(s[3])) ? nothing(4) : nothing(3);
  }
  // Parameter and intermediate bytes, then one final byte. rxvt ends its modified editing and
  // function keys with '$' (Shift), which is an intermediate byte elsewhere.
  std::size_t at = 2;
  for (; at < s.size(); ++at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b >= 0x40 && b <= 0x7e) {
      break;
    }
    if (b == '$' && at > 2 &&
        s.substr(2, at - 2).find_first_not_of("0123456789") == std::string_view::npos) {
      break;
    }
    if (!isSequenceByte(b)) {
      // A control byte cuts the sequence short: what came before is dropped, and the byte is
      // a key of its own. Right after "ESC [" it was Alt-[ followed by that key.
      return at == 2 ? character('[', kAlt, 2) : nothing(at);
    }
  }
  if (at == s.size()) {
    return complete ? nothing(s.size()) : needMore();
  }
  const std::size_t length = at + 1;
  const char final = s[at];
  const std::optional<std::vector<int>> parameters = parseParameters(s.substr(2, at - 2));
  if (!parameters) {  // private markers, sub-parameters, intermediates: not keys
    return nothing(length);
  }
  const std::vector<int>& p = *parameters;
  if (final == 'G') {  // PuTTY's keypad 5
    return named(NamedKey::center, 0, length);
  }
  if (final == 'Z') {
    return named(NamedKey::backTab, p.size() >= 2 ? xtermModifiers(p[1]) : 0, length);
  }
  if (const std::optional<NamedKey> key = letterKey(final)) {
    return named(*key, p.size() >= 2 ? xtermModifiers(p[1]) : 0, length);
  }
  if (const std::optional<NamedKey> key = rxvtArrow(final)) {
    return named(*key, kShift, length);
  }
  unsigned modifiers = 0;
  switch (final) {
    case '~':
      modifiers = p.size() >= 2 ? xtermModifiers(p[1]) : 0;
      break;
    case '$':
      modifiers = kShift;
      break;
    case '^':
      modifiers = kCtrl;
      break;
    case '@':
      modifiers = kCtrl | kShift;
      break;
    default:
      return nothing(length);
  }
  if (const std::optional<TildeKey> key = tildeKey(p[0])) {
    return named(key->key, key->modifiers | modifiers, length);
  }
  return nothing(length);
}

// s begins with ESC 'O' and has at least one byte after them. Old xterms put a modifier
// parameter between SS3 and its final byte ("ESC O 5 A"), so digits are taken before it.
Step decodeSs3(std::string_view s, bool complete) {
  std::size_t at = 2;
  while (at < s.size() && (isDigit(s[at]) || s[at] == ';')) {
    ++at;
  }
  if (at == s.size()) {
    return complete ? nothing(s.size()) : needMore();
  }
  const char final = s[at];
  if (!isSequenceByte(static_cast<unsigned char>(final))) {
    return at == 2 ? character('O', kAlt, 2) : nothing(at);
  }
  const std::size_t length = at + 1;
  const std::string_view digits = s.substr(2, at - 2);
  const std::size_t lastField = digits.rfind(';');
  const std::optional<std::vector<int>> last =
      parseParameters(lastField == std::string_view::npos ? digits : digits.substr(lastField + 1));
  const unsigned modifiers = xtermModifiers(last ? last->front() : 0);
  if (const std::optional<NamedKey> key = letterKey(final)) {
    return named(*key, modifiers, length);
  }
  if (const std::optional<NamedKey> key = rxvtArrow(final)) {
    return named(*key, kCtrl, length);
  }
  // The numeric keypad in application mode gives its characters.
  if (final == 'M') {
    return character('\r', 0, length);
  }
  if (final == 'X') {
    return character('=', 0, length);
  }
  if (final >= 'j' && final <= 'y') {
    return character("*+,-./0123456789"[final - 'j'], 0, length);
  }
  return nothing(length);
}

// OSC, DCS, SOS, PM and APC: s begins with ESC and the introducer and has at least one byte
// after them. The string runs to ST (ESC \) or BEL; CAN or SUB cancel it, and an ESC that does
// not begin ST ends it and starts something new.
Step decodeControlString(std::string_view s, bool complete) {
  for (std::size_t at = 2; at < s.size(); ++at) {
    const char b = s[at];
    if (b == '\a' || b == '\x18' || b == '\x1a') {
      return nothing(at + 1);
    }
    if (b == kEsc) {
      if (at + 1 == s.size()) {
        return complete ? nothing(at) : needMore();
      }
      return s[at + 1] == '\\' ? nothing(at + 2) : nothing(at);
    }
  }
  return complete ? nothing(s.size()) : needMore();
}

bool isStringIntroducer(char c) {
  return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

// A sequence that ESC may precede to add Alt (rxvt): ESC ESC [ A is Alt-Up.
Step decodeAltPrefixed(std::string_view s, bool complete) {
  if (s.size() < 4) {
    return complete ? escapeKey() : needMore();
  }
  const std::string_view inner = s.substr(1);
  Step step = inner[1] == '[' ? decodeCsi(inner, complete) : decodeSs3(inner, complete);
  switch (step.kind) {
    case Step::Kind::needMore:
      return step;
    case Step::Kind::named:
      step.modifiers |= kAlt;
      break;
    case Step::Kind::character:
      step.modifiers |= kAlt;
      break;
    default:
      break;
  }
  step.length += 1;
  return step;
}

Step decode(std::string_view s, bool complete) {
  if (s[0] != kEsc) {
    return character(s[0], 0, 1);
  }
  if (s.size() == 1) {
    return complete ? escapeKey() : needMore();
  }
  const char second = s[1];
  if (second == kEsc) {
    if (s.size() == 2) {
      return complete ? escapeKey() : needMore();
    }
    if (s[2] == '[' || s[2] == 'O') {
      return decodeAltPrefixed(s, complete);
    }
    // A key followed the pair, so the first ESC did not stand alone: Alt-Escape.
    return character(kEsc, kAlt, 2);
  }
  if (second == '[' || second == 'O' || isStringIntroducer(second)) {
    if (s.size() == 2) {  // nothing followed: Alt with that character
      return complete ? character(second, kAlt, 2) : needMore();
    }
    if (second == '[') {
      return decodeCsi(s, complete);
    }
    if (second == 'O') {
      return decodeSs3(s, complete);
    }
    return decodeControlString(s, complete);
  }
  return character(second, kAlt, 2);
}

std::string keyText(const Step& step) {
  switch (step.kind) {
    case Step::Kind::named:
      return PcKeys::named(step.key, step.modifiers);
    case Step::Kind::character:
      return PcKeys::character(step.character, step.modifiers);
    case Step::Kind::escapeKey:
      return std::string(1, kEsc);
    default:
      return {};
  }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  buffer_.append(bytes);
}

std::string KeyDecoder::takeKey(Input input) {
  const bool complete = input == Input::complete;
  while (!buffer_.empty()) {
    const Step step = decode(buffer_, complete);
    if (step.kind == Step::Kind::needMore) {
      return {};
    }
    buffer_.erase(0, step.length);
    std::string key = keyText(step);
    if (!key.empty()) {
      return key;
    }
  }
  return {};
}

bool KeyDecoder::waiting() const {
  return !buffer_.empty() && decode(buffer_, false).kind == Step::Kind::needMore;
}

}  // namespace ratiomon

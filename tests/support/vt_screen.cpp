/*
 * Interprets terminal output into a grid of cells, one item at a time. feed hands each item to
 * parseEscape or parseText; text is stored at the cursor in the current colours, and complete
 * escape sequences go on to runCsi, which moves the cursor, sets colours and modes, or erases. An
 * item cut short waits in carry_ for the next feed. The first failure fills error_, and from then
 * on feed refuses all input.
 */
#include "support/vt_screen.h"

#include "support/utf8.h"

namespace ratiomon::testing {

namespace {

constexpr char kEscape = '\x1b';
// Checked after each digit, so a parameter never grows beyond 99999 and the int cannot overflow.
constexpr int kLargestParameter = 9999;

std::string describeByte(unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
}

}  // namespace

VtScreen::VtScreen(int rows, int columns, Charset charset)
    : rows_(rows),
      columns_(columns),
      charset_(charset),
      cells_(static_cast<std::size_t>(rows * columns)) {}

// Positions count from 1 and cells lie row by row: row 2, column 3 of a 10-column screen is index
// 12. The caller must keep both within the screen.
const VtScreen::Cell& VtScreen::at(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string VtScreen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    text += at(row, column).glyph;
  }
  return text;
}

// consumed_ counts only finished items, so the offset is where the failing item starts, not the
// byte inside it. The result is false so that callers can return it directly.
bool VtScreen::fail(std::string message) {
  error_ = message + " at byte " + std::to_string(consumed_) + " of the input";
  return false;
}

bool VtScreen::feed(std::string_view bytes) {
  if (!ok()) {
    return false;
  }
  // A split item is parsed again from its first byte. That is harmless because the parsers change
  // no screen state before they return 0.
  std::string input = carry_;
  input.append(bytes);
  carry_.clear();
  std::string_view rest = input;
  while (!rest.empty()) {
    const int used = rest.front() == kEscape ? parseEscape(rest) : parseText(rest);
    if (used < 0) {
      return false;
    }
    if (used == 0) {
      carry_ = std::string(rest);
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(used));
    consumed_ += static_cast<std::size_t>(used);
  }
  return true;
}

int VtScreen::parseText(std::string_view input) {
  const auto lead = static_cast<unsigned char>(input.front());
  switch (lead) {
    case '\a':
      ++bells_;
      return 1;
    case '\r':
      column_ = 1;
      pastEdge_ = false;
      return 1;
    case '\n':
      lineFeed();
      return 1;
    default:
      break;
  }
  if (lead < 0x20 || lead == 0x7F) {
    fail("control byte " + describeByte(lead));
    return -1;
  }
  if (charset_ == Charset::eightBit && lead >= 0x80 && lead <= 0x9F) {
    fail("C1 control " + describeByte(lead) + " of an 8-bit set");
    return -1;
  }
  if (charset_ == Charset::ascii && lead > 0x7F) {
    fail("byte " + describeByte(lead) + " is not ASCII");
    return -1;
  }
  // In the single-byte sets each byte is a whole character, so the steps for incomplete sequences
  // below never apply to them.
  const int length = charset_ == Charset::utf8 ? utf8SequenceLength(lead) : 1;
  if (length == 0) {
    fail("byte " + describeByte(lead) + " cannot start a UTF-8 sequence");
    return -1;
  }
  if (input.size() < static_cast<std::size_t>(length)) {
    // Only continuation bytes may follow; anything else is an error already.
    for (std::size_t i = 1; i < input.size(); ++i) {
      if ((static_cast<unsigned char>(input[i]) & 0xC0) != 0x80) {
        fail("truncated UTF-8 sequence");
        return -1;
      }
    }
    return 0;
  }
  const std::string_view sequence = input.substr(0, static_cast<std::size_t>(length));
  const auto decoded = charset_ == Charset::utf8 ? decodeUtf8(sequence) : std::u32string(1, lead);
  if (!decoded) {
    fail("invalid UTF-8 sequence");
    return -1;
  }
  const char32_t point = decoded->front();
  // These controls are well-formed UTF-8 and pass the decoder, so they need their own check: C2 9B
  // decodes to U+009B.
  if (charset_ == Charset::utf8 && point >= 0x80 && point <= 0x9F) {
    fail("C1 control U+00" + describeByte(static_cast<unsigned char>(point)).substr(2));
    return -1;
  }
  if (pastEdge_) {
    fail("text past the right edge on row " + std::to_string(row_));
    return -1;
  }
  Cell& cell = cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))];
  cell = Cell{std::string(sequence), foreground_, background_};
  // Filling the last column is allowed; the cursor stays there and only the next glyph is an
  // error. CR, LF and CUP clear the flag. autowrap_ is not consulted, so text never wraps in
  // either mode.
  if (column_ == columns_) {
    pastEdge_ = true;
  } else {
    ++column_;
  }
  return length;
}

int VtScreen::parseEscape(std::string_view input) {
  if (input.size() < 2) {
    return 0;
  }
  if (input[1] != '[') {
    fail("escape sequence ESC " + describeByte(static_cast<unsigned char>(input[1])));
    return -1;
  }
  std::size_t at = 2;
  bool privateMarker = false;
  if (at < input.size() && input[at] == '?') {
    privateMarker = true;
    ++at;
  }
  std::vector<int> parameters;
  int current = -1;  // no digits yet: the parameter takes its default
  for (; at < input.size(); ++at) {
    const char byte = input[at];
    if (byte >= '0' && byte <= '9') {
      current = (current < 0 ? 0 : current) * 10 + (byte - '0');
      if (current > kLargestParameter) {
        fail("CSI parameter too large");
        return -1;
      }
    } else if (byte == ';') {
      parameters.push_back(current);
      current = -1;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      // The final byte also closes the last parameter, so the list is never empty: ESC [ H yields
      // one entry of -1. runCsi relies on this when it reads parameters[0].
      parameters.push_back(current);
      if (!runCsi(privateMarker, parameters, byte)) {
        return -1;
      }
      return static_cast<int>(at + 1);
    } else {
      fail("byte " + describeByte(static_cast<unsigned char>(byte)) + " in a CSI sequence");
      return -1;
    }
  }
  // No final byte yet: the parameters read so far are dropped, and feed keeps the sequence from
  // its ESC on.
  return 0;
}

bool VtScreen::runCsi(bool privateMarker, const std::vector<int>& parameters, char final) {
  const std::string name = std::string(privateMarker ? "CSI ? " : "CSI ") + final;
  if (privateMarker) {
    if (final != 'h' && final != 'l') {
      return fail("unknown sequence " + name);
    }
    // One sequence may set several modes, applied from left to right.
    for (const int mode : parameters) {
      if (mode == 25) {
        cursorVisible_ = final == 'h';
      } else if (mode == 7) {
        autowrap_ = final == 'h';
      } else {
        return fail("unknown mode " + std::to_string(mode) + " in " + name);
      }
    }
    return true;
  }
  switch (final) {
    case 'H': {
      if (parameters.size() > 2) {
        return fail("CUP with more than two parameters");
      }
      // An omitted or zero coordinate means 1, so ESC [ 4 H goes to row 4, column 1.
      const int row = parameters[0] <= 0 ? 1 : parameters[0];
      const int column = parameters.size() < 2 || parameters[1] <= 0 ? 1 : parameters[1];
      if (row > rows_ || column > columns_) {
        return fail("CUP to row " + std::to_string(row) + ", column " + std::to_string(column) +
                    " off a " + std::to_string(rows_) + "x" + std::to_string(columns_) + " screen");
      }
      row_ = row;
      column_ = column;
      pastEdge_ = false;
      return true;
    }
    case 'm':
      // Codes apply in order and add to the colours already set: 93;41 gives foreground 93 - 90 +
      // 8 = 11 and background 1. An omitted code counts as 0, so ESC [ m resets both.
      for (const int code : parameters) {
        if (code <= 0) {
          foreground_ = kDefaultColour;
          background_ = kDefaultColour;
        } else if (code >= 30 && code <= 37) {
          foreground_ = code - 30;
        } else if (code >= 90 && code <= 97) {
          foreground_ = code - 90 + 8;
        } else if (code == 39) {
          foreground_ = kDefaultColour;
        } else if (code >= 40 && code <= 47) {
          background_ = code - 40;
        } else if (code == 49) {
          background_ = kDefaultColour;
        } else {
          return fail("unknown SGR code " + std::to_string(code));
        }
      }
      return true;
    case 'J': {
      if (parameters.size() != 1) {
        return fail("ED with more than one parameter");
      }
      // The cursor's cell belongs to both partial erasures, hence the + 1 for the exclusive end in
      // case 1. With the cursor at row 2, column 3 of 10 columns, cursor is 12: case 0 clears from
      // 12 on, case 1 clears 0 to 12. The cursor itself does not move.
      const int cursor = (row_ - 1) * columns_ + (column_ - 1);
      const int all = rows_ * columns_;
      switch (parameters[0] < 0 ? 0 : parameters[0]) {
        case 0:
          erase(cursor, all);
          return true;
        case 1:
          erase(0, cursor + 1);
          return true;
        case 2:
          erase(0, all);
          return true;
        default:
          return fail("unknown ED parameter " + std::to_string(parameters[0]));
      }
    }
    default:
      return fail("unknown sequence " + name);
  }
}

// Clears up to but not including toIndex. The blanks take the current colours, not the defaults,
// so a caller wanting a plain screen must reset the colours first.
void VtScreen::erase(int fromIndex, int toIndex) {
  for (int i = fromIndex; i < toIndex; ++i) {
    cells_[static_cast<std::size_t>(i)] = Cell{" ", foreground_, background_};
  }
}

// Keeps the column, since only CR returns to the first one. On the bottom row the top row is
// dropped and a blank one in the current colours is added, so the cursor row stays the same.
void VtScreen::lineFeed() {
  pastEdge_ = false;
  if (row_ < rows_) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(static_cast<std::size_t>(rows_ * columns_), Cell{" ", foreground_, background_});
  ++scrolledLines_;
}

}  // namespace ratiomon::testing

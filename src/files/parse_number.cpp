#include "files/parse_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/failure.h"

namespace ratiomon {

namespace {

// Only this many characters of a number are looked at.
constexpr std::size_t kWindow = 255;
// Digits beyond these are dropped without rounding; 18 decimal digits always fit 64 bits.
constexpr int kSignificantDigits = 18;
// Written exponents are held at this size; far beyond it every result is 0 or an overflow.
constexpr int kExponentCap = 100000;
// With at least one non-zero digit, a power of ten above this is beyond double precision, and
// with at most 18 digits a power below the other bound stays under half the smallest subnormal.
constexpr int kLargestPower = 308;
constexpr int kSmallestPower = -343;

bool isLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

bool isBlank(char c) {
  return isLeadingBlank(c) || c == '\r';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The value of a digit in the given base, or -1 when the character is not one.
int digitValue(char c, int base) {
  c = upper(c);
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < base ? value : -1;
}

// A natural number of any size, with just the operations the exact rounding below needs.
class Natural {
 public:
  explicit Natural(std::uint64_t value)
      : limbs_{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)} {
    trim();
  }

  void multiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
  }

  void multiplyByPowerOfTen(int power) {
    for (; power >= 9; power -= 9) {
      multiplyBy(1000000000);
    }
    for (; power > 0; --power) {
      multiplyBy(10);
    }
  }

  void shiftLeft(int bits) {
    if (limbs_.empty() || bits == 0) {
      return;
    }
    const int part = bits % 32;
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t out = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = out;
      }
      if (carry != 0) {
        limbs_.push_back(carry);
      }
    }
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0u);
  }

  void shiftRightOne() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
      limbs_[i] = (limbs_[i] >> 1) | high;
    }
    trim();
  }

  int bitLength() const {
    if (limbs_.empty()) {
      return 0;
    }
    int bits = static_cast<int>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
      ++bits;
    }
    return bits;
  }

  int compare(const Natural& other) const {
    if (limbs_.size() != other.limbs_.size()) {
      return limbs_.size() < other.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      if (limbs_[i] != other.limbs_[i]) {
        return limbs_[i] < other.limbs_[i] ? -1 : 1;
      }
    }
    return 0;
  }

  // Takes away a number no larger than this one.
  void subtract(const Natural& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t difference = static_cast<std::int64_t>(limbs_[i]) - borrow -
                                (i < other.limbs_.size() ? other.limbs_[i] : 0);
      borrow = difference < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
    trim();
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }

  std::vector<std::uint32_t> limbs_;  // least significant first, no zero limb on top
};

// significand × 2^exponent with the top bit of the significand set.
struct Binary64 {
  std::uint64_t significand;
  int exponent;
};

// numerator / denominator (both non-zero) rounded to a 64-bit significand, ties to even.
Binary64 roundTo64Bits(Natural numerator, Natural denominator) {
  // Scale one side by a power of two so that the quotient has 64 or 65 bits, then so that it
  // has exactly 64.
  int exponent = numerator.bitLength() - denominator.bitLength() - 64;
  if (exponent >= 0) {
    denominator.shiftLeft(exponent);
  } else {
    numerator.shiftLeft(-exponent);
  }
  Natural limit = denominator;
  limit.shiftLeft(64);
  if (numerator.compare(limit) >= 0) {
    denominator.shiftLeft(1);
    ++exponent;
  }
  Natural step = denominator;
  step.shiftLeft(63);
  std::uint64_t significand = 0;
  for (int bit = 63; bit >= 0; --bit) {
    significand <<= 1;
    if (numerator.compare(step) >= 0) {
      numerator.subtract(step);
      significand |= 1;
    }
    step.shiftRightOne();
  }
  // Twice the remainder against the denominator tells below, above or exactly half.
  numerator.shiftLeft(1);
  const int half = numerator.compare(denominator);
  if (half > 0 || (half == 0 && (significand & 1) != 0)) {
    if (++significand == 0) {
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {significand, exponent};
}

// Rounds to double, ties to even, into the subnormal range where needed. Overflow when the
// result would pass the largest finite double, which is when the value is 2^1024 - 2^970 or
// more.
double roundToDouble(Binary64 value) {
  const int leading = value.exponent + 63;
  const int lastPlace = std::max(leading - 52, -1074);
  const int dropped = lastPlace - value.exponent;  // 11 for normal results, more for subnormal
  std::uint64_t kept = 0;
  // Beyond 64 dropped bits the value is under half the last place and goes to 0.
  if (dropped <= 64) {
    kept = dropped < 64 ? value.significand >> dropped : 0;
    const bool halfBit = ((value.significand >> (dropped - 1)) & 1) != 0;
    const bool belowHalf = (value.significand & ((std::uint64_t{1} << (dropped - 1)) - 1)) != 0;
    if (halfBit && (belowHalf || (kept & 1) != 0)) {
      ++kept;
    }
  }
  // kept has at most 54 bits and lastPlace is a whole place, so ldexp is exact or infinite.
  const double result = std::ldexp(static_cast<double>(kept), lastPlace);
  if (std::isinf(result)) {
    throw Failure(FailureKind::overflow);
  }
  return result;
}

// digits × 10^power, formed exactly and rounded once to a 64-bit significand (as a product in
// 80-bit extended precision would be), then rounded to double. Exact arithmetic keeps the
// result the same for every power, where an extended power of ten above 10^27 is itself
// rounded.
double decimalValue(std::uint64_t digits, int power) {
  if (digits == 0 || power < kSmallestPower) {
    return 0.0;
  }
  if (power > kLargestPower) {
    throw Failure(FailureKind::overflow);
  }
  Natural numerator(digits);
  Natural denominator(1);
  if (power >= 0) {
    numerator.multiplyByPowerOfTen(power);
  } else {
    denominator.multiplyByPowerOfTen(-power);
  }
  return roundToDouble(roundTo64Bits(numerator, denominator));
}

enum class Suffix { none, int16, int32, other };

Suffix suffixOf(char c) {
  switch (c) {
    case '%':
      return Suffix::int16;
    case '&':
      return Suffix::int32;
    case '!':
    case '#':
      return Suffix::other;
    default:
      return Suffix::none;
  }
}

// A "%" or "&" suffix asks for a number written as a whole number within its range.
void checkSuffix(Suffix suffix, bool writtenWhole, double value) {
  if (suffix != Suffix::int16 && suffix != Suffix::int32) {
    return;
  }
  if (!writtenWhole) {
    throw Failure(FailureKind::typeMismatch);
  }
  const double lowest = suffix == Suffix::int16 ? -32768.0 : -2147483648.0;
  const double highest = suffix == Suffix::int16 ? 32767.0 : 2147483647.0;
  if (value < lowest || value > highest) {
    throw Failure(FailureKind::overflow);
  }
}

// The characters of a decimal number inside its window, blanks left out wherever they stand.
class DecimalCursor {
 public:
  explicit DecimalCursor(std::string_view window) : window_(window) { skipBlanks(); }

  // The current character in capitals, or '\0' past the window.
  char peek() const { return position_ < window_.size() ? upper(window_[position_]) : '\0'; }
  bool atDigit() const { return peek() >= '0' && peek() <= '9'; }
  bool atSign() const { return peek() == '+' || peek() == '-'; }

  void advance() {
    ++position_;
    skipBlanks();
  }

  std::size_t position() const { return position_; }

 private:
  void skipBlanks() {
    while (position_ < window_.size() && isBlank(window_[position_])) {
      ++position_;
    }
  }

  std::string_view window_;
  std::size_t position_ = 0;
};

// A suffix belongs to the number, so the reading ends behind it.
std::size_t endAfter(std::size_t position, Suffix suffix) {
  return suffix == Suffix::none ? position : position + 1;
}

NumberReading parseDecimal(std::string_view window) {
  DecimalCursor cursor(window);
  bool negative = false;
  if (cursor.atSign()) {
    negative = cursor.peek() == '-';
    cursor.advance();
  }
  std::uint64_t digits = 0;
  int significant = 0;
  int power = 0;
  bool anyDigit = false;
  bool point = false;
  for (;; cursor.advance()) {
    if (cursor.atDigit()) {
      const int digit = cursor.peek() - '0';
      anyDigit = true;
      if (significant < kSignificantDigits && (digit != 0 || significant != 0)) {
        digits = digits * 10 + static_cast<std::uint64_t>(digit);
        ++significant;
        power -= point ? 1 : 0;
      } else if (significant == 0) {
        power -= point ? 1 : 0;  // a leading zero holds only a place
      } else {
        power += point ? 0 : 1;  // a dropped digit still makes the number larger
      }
    } else if (cursor.peek() == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  bool exponent = false;
  if (cursor.peek() == 'E' || cursor.peek() == 'D') {
    exponent = true;
    cursor.advance();
    bool negativeExponent = false;
    if (cursor.atSign()) {
      negativeExponent = cursor.peek() == '-';
      cursor.advance();
    }
    int written = 0;
    for (; cursor.atDigit(); cursor.advance()) {
      written = std::min(written * 10 + (cursor.peek() - '0'), kExponentCap);
    }
    power += negativeExponent ? -written : written;
  }
  const Suffix suffix = suffixOf(cursor.peek());
  const double magnitude = anyDigit ? decimalValue(digits, power) : 0.0;
  // A zero stays +0 whatever its sign, so no "-0" can come of it.
  const double value = negative && magnitude != 0.0 ? -magnitude : magnitude;
  checkSuffix(suffix, anyDigit && !point && !exponent, value);
  return {value, anyDigit, endAfter(cursor.position(), suffix)};
}

// After "&": "H" hexadecimal, "O" octal, anything else octal digits right away. The reading's
// end counts from the start of `text`.
NumberReading parseRadix(std::string_view text) {
  int base = 8;
  std::size_t prefix = 0;
  if (!text.empty() && (upper(text.front()) == 'H' || upper(text.front()) == 'O')) {
    base = upper(text.front()) == 'H' ? 16 : 8;
    prefix = 1;
    text.remove_prefix(1);
  }
  text = text.substr(0, std::min(text.size(), kWindow));
  std::size_t position = 0;
  bool negative = false;
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }
  std::int64_t written = 0;
  bool anyDigit = false;
  for (; position < text.size(); ++position) {
    const int digit = digitValue(text[position], base);
    if (digit < 0) {
      break;
    }
    anyDigit = true;
    written = written * base + digit;
    // Digits beyond 32 bits are refused rather than cut off, which would give a number the
    // operator never wrote.
    if (written > 0xFFFFFFFF) {
      throw Failure(FailureKind::overflow);
    }
  }
  while (position < text.size() && isBlank(text[position])) {
    ++position;
  }
  const Suffix suffix = position < text.size() ? suffixOf(text[position]) : Suffix::none;

  constexpr std::int64_t k16 = std::int64_t{1} << 16;
  constexpr std::int64_t k32 = std::int64_t{1} << 32;
  std::int64_t value = 0;
  if (suffix == Suffix::int16 || suffix == Suffix::int32) {
    // The written value counts, read as 16 bits only for "%" and only where it fits 16 bits.
    value = negative ? -written : written;
    if (suffix == Suffix::int16 && !negative && written < k16 && written >= k16 / 2) {
      value -= k16;
    }
  } else if (negative) {
    value = written == 0 ? 0 : k32 - written;
    value -= value >= k32 / 2 ? k32 : 0;
  } else if (written < k16) {
    value = written >= k16 / 2 ? written - k16 : written;
  } else {
    value = written >= k32 / 2 ? written - k32 : written;
  }
  checkSuffix(suffix, anyDigit, static_cast<double>(value));
  return {static_cast<double>(value), anyDigit, prefix + endAfter(position, suffix)};
}

}  // namespace

NumberReading readNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isLeadingBlank(text[start])) {
    ++start;
  }
  text.remove_prefix(start);
  NumberReading reading;
  if (!text.empty() && text.front() == '&') {
    reading = parseRadix(text.substr(1));
    reading.end += 1;
  } else {
    reading = parseDecimal(text.substr(0, std::min(text.size(), kWindow)));
  }
  reading.end += start;
  return reading;
}

double parseNumber(std::string_view text) {
  return readNumber(text).value;
}

}  // namespace ratiomon

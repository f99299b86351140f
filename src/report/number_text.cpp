#include "report/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace ratiomon {

namespace {

constexpr int shownDigits = 7;
constexpr int fixedPlaces = 7;

// The value's first 16 significant digits, correctly rounded, as "d.ddddddddddddddde±XX".
// std::to_chars is exact and ignores the locale, so the point is always '.'.
constexpr int expansionDigits = 16;
constexpr int exponentMark = expansionDigits + 1;  // index of the 'e'

char* putDigits(char* out, const char* digits, int count) {
  for (int i = 0; i < count; ++i) {
    *out++ = digits[i];
  }
  return out;
}

char* putZeros(char* out, int count) {
  for (int i = 0; i < count; ++i) {
    *out++ = '0';
  }
  return out;
}

}  // namespace

std::string NumberText::format(float value) {
  if (value == 0.0f) {
    return " 0";
  }
  if (std::isnan(value)) {
    return " NAN";
  }
  if (std::isinf(value)) {
    return value < 0.0f ? "-INF" : " INF";
  }

  // The longest text is "-1.234568E+07", 13 characters; it stays in the string's own buffer.
  char text[16];
  char* out = text;
  *out++ = std::signbit(value) ? '-' : ' ';

  // Whole numbers of up to seven digits, which is nearly every number the program shows, are
  // their own digits: exact in a float, nothing to round, always in fixed form.
  const float whole = std::fabs(value);
  if (whole < 1e7f && whole == std::trunc(whole)) {
    char reversed[8];
    int count = 0;
    for (auto n = static_cast<std::uint32_t>(whole); n != 0; n /= 10) {
      reversed[count++] = static_cast<char>('0' + n % 10);
    }
    while (count > 0) {
      *out++ = reversed[--count];
    }
    return std::string(text, out);
  }

  char expansion[32];
  const double magnitude = std::fabs(static_cast<double>(value));
  const auto written = std::to_chars(expansion, expansion + sizeof expansion, magnitude,
                                     std::chars_format::scientific, expansionDigits - 1);
  *written.ptr = '\0';

  // The 16 digits and the exponent of the first one; only the first 8 digits matter from here.
  char digits[shownDigits];
  digits[0] = expansion[0];
  for (int i = 1; i < shownDigits; ++i) {
    digits[i] = expansion[i + 1];  // skip the point after the first digit
  }
  const char roundingDigit = expansion[shownDigits + 1];
  int exponent = std::atoi(expansion + exponentMark + 1);

  // Rounded by the 8th digit alone, halves away from zero, ignoring the digits after it.
  if (roundingDigit >= '5') {
    int i = shownDigits - 1;
    while (i >= 0 && digits[i] == '9') {
      digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exponent;
    }
  }

  int n = shownDigits;
  while (digits[n - 1] == '0') {
    --n;
  }
  // magnitude = d1...dn x 10^k, p digits before the point.
  const int k = exponent - (n - 1);
  const int p = n + k;

  if (std::abs(k) <= fixedPlaces && p <= fixedPlaces) {
    if (p <= 0) {
      *out++ = '.';
      out = putZeros(out, -p);
      out = putDigits(out, digits, n);
    } else if (p < n) {
      out = putDigits(out, digits, p);
      *out++ = '.';
      out = putDigits(out, digits + p, n - p);
    } else {
      out = putDigits(out, digits, n);
      out = putZeros(out, p - n);
    }
  } else {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      out = putDigits(out, digits + 1, n - 1);
    }
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    const int shown = std::abs(exponent);
    *out++ = static_cast<char>('0' + shown / 10);
    *out++ = static_cast<char>('0' + shown % 10);
  }
  return std::string(text, out);
}

}  // namespace ratiomon

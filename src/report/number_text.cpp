#include "report/number_text.h"

#include <algorithm>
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

std::string_view copied(std::string_view text, NumberText::Buffer& buffer) {
  std::copy(text.begin(), text.end(), buffer.begin());
  return {buffer.data(), text.size()};
}

}  // namespace

std::string NumberText::format(float value) {
  Buffer buffer;
  return std::string(format(value, buffer));
}

std::size_t NumberText::lengthOther(float value) {
  Buffer buffer;
  return formatOther(value, buffer).size();
}

std::string_view NumberText::formatOther(float value, Buffer& buffer) {
  char* const text = buffer.data();
  char* out = text;
  if (std::isnan(value)) {
    return copied(" NAN", buffer);
  }
  if (std::isinf(value)) {
    return copied(value < 0.0f ? "-INF" : " INF", buffer);
  }
  *out++ = std::signbit(value) ? '-' : ' ';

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
  return {text, static_cast<std::size_t>(out - text)};
}

}  // namespace ratiomon

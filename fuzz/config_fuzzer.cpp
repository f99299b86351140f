// Reads arbitrary bytes as RATIOMON.CFG. Whatever the bytes, loading the settings either gives
// six finite settings or raises a Failure of the kinds a configuration can cause; nothing else
// escapes, nothing crashes, nothing hangs. Every line the reader gives out keeps the line rules,
// and converting it gives a finite number or a Failure, the same one with text after the number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "files/config_line_reader.h"
#include "files/leech_settings.h"
#include "files/parse_number.h"
#include "fuzz_check.h"
#include "runtime/failure.h"
#include "support/memory_file_system.h"

namespace {

using ratiomon::Failure;
using ratiomon::FailureKind;
using ratiomon::fuzzing::fuzzCheck;
using ratiomon::fuzzing::fuzzFail;

bool isConfigFailure(FailureKind kind) {
  return kind == FailureKind::inputPastEnd || kind == FailureKind::lineTooLong ||
         kind == FailureKind::overflow || kind == FailureKind::typeMismatch;
}

// A converted number, or the failure the conversion raised.
std::variant<double, FailureKind> convert(std::string_view text) {
  try {
    const double value = ratiomon::parseNumber(text);
    fuzzCheck(std::isfinite(value), "parseNumber gave a value that is not finite");
    return value;
  } catch (const Failure& failure) {
    fuzzCheck(
        failure.kind() == FailureKind::overflow || failure.kind() == FailureKind::typeMismatch,
        "parseNumber failed with a kind other than overflow or type mismatch");
    return failure.kind();
  }
}

bool sameOutcome(const std::variant<double, FailureKind>& a,
                 const std::variant<double, FailureKind>& b) {
  if (a.index() != b.index()) {
    return false;
  }
  if (const double* value = std::get_if<double>(&a)) {
    // Bitwise, so that -0 and 0 count as different.
    const double other = std::get<double>(b);
    return std::memcmp(value, &other, sizeof other) == 0;
  }
  return std::get<FailureKind>(a) == std::get<FailureKind>(b);
}

// Lines as the reader hands them out: no 0x00, no end mark, not too long, and a carriage
// return only where a line feed stands right before it.
void checkLine(const std::string& line) {
  fuzzCheck(line.size() <= ratiomon::kLongestConfigLine, "a line is longer than the reader takes");
  fuzzCheck(line.find('\0') == std::string::npos, "a line holds a 0x00 byte");
  fuzzCheck(line.find('\x1a') == std::string::npos, "a line holds the end mark 0x1A");
  for (std::size_t at = line.find('\r'); at != std::string::npos; at = line.find('\r', at + 1)) {
    fuzzCheck(at > 0 && line[at - 1] == '\n', "a line holds a carriage return that ends lines");
  }
}

void checkNumber(std::string_view text) {
  const auto outcome = convert(text);
  // The number ends at the first character that does not fit its form, and ';' fits none, nor is
  // it a type suffix: what follows the number never changes it.
  fuzzCheck(sameOutcome(outcome, convert(std::string(text) + ";")),
            "a character after the number changed what parseNumber gives");
}

void checkFinite(float value, const char* name) {
  if (!std::isfinite(value)) {
    fuzzFail(std::string("loadSettings gave a ") + name + " that is not finite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  ratiomon::testing::MemoryInputFile file(bytes);
  try {
    const ratiomon::LeechSettings settings = ratiomon::loadSettings(file);
    checkFinite(settings.minDownloads, "minDownloads");
    checkFinite(settings.leechLevel, "leechLevel");
    checkFinite(settings.restoreLevel, "restoreLevel");
    checkFinite(settings.exemptLevel, "exemptLevel");
    checkLine(settings.userFilePath);
    checkLine(settings.leechNote);
  } catch (const Failure& failure) {
    // A UTF-16 file is refused by its mark, before any line is read.
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (utf16) {
      fuzzCheck(failure.kind() == FailureKind::illegalFunctionCall &&
                    failure.reason() == ratiomon::kUtf16Text,
                "a UTF-16 configuration failed otherwise than as UTF-16 text");
    } else {
      fuzzCheck(isConfigFailure(failure.kind()),
                "loadSettings failed with a kind a configuration cannot cause");
    }
  }

  // Every line of the file, not only the first six, through the reader and the conversion.
  ratiomon::testing::MemoryInputFile whole(bytes);
  ratiomon::ConfigLineReader reader(whole);
  for (;;) {
    std::string line;
    try {
      line = reader.readConfigLine();
    } catch (const Failure& failure) {
      fuzzCheck(
          failure.kind() == FailureKind::inputPastEnd || failure.kind() == FailureKind::lineTooLong,
          "readConfigLine failed with a kind other than end of input or line too long");
      break;
    }
    checkLine(line);
    checkNumber(line);
  }
  // The raw bytes too, with their line ends and end marks, up to the longest line.
  checkNumber(std::string_view(bytes).substr(0, ratiomon::kLongestConfigLine));
  return 0;
}

/*
 * Builds the phrases shared by the cause texts as plain strings from the arguments alone, with
 * configLine and userFile naming a setting by its line in the configuration.
 */
#include "run/diagnosis/cause_words.h"

#include <cstdio>

#include "report/number_text.h"
#include "runtime/failure_kind.h"

namespace ratiomon::causes {

namespace {

constexpr std::size_t kLongestShown = 60;

}  // namespace

std::string shown(std::string_view text, bool keepHigh) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Counts bytes read, not characters written: 60 bytes show whole, a 61st turns into "...", and
    // an escaped byte still counts as one.
    if (at == kLongestShown) {
      out += "...";
      break;
    }
    // Unsigned, so that a byte such as 0xE9 compares as 233 and not as a negative number where
    // char is signed.
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte >= 0x20 && byte < 0x7F && byte != '"') || (keepHigh && byte >= 0x80)) {
      out += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string number(float value) {
  const std::string text = NumberText::format(value);
  return text.front() == ' ' ? text.substr(1) : text;
}

std::string configLine(int line) {
  return "line " + std::to_string(line) + " of " + std::string(kConfig) + " (" +
         std::string(kSettingNames[line - 1]) + ")";
}

std::string userFile(const RunDiagnosis& diagnosis) {
  return "the user file " + shown(diagnosis.settings.userFilePath) + " (line 1 of " +
         std::string(kConfig) + ")";
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return count == 1 ? std::string(one) : std::to_string(count) + " " + std::string(many);
}

bool ownReason(const RunDiagnosis::Fault& fault) {
  // Goes by the wording alone, so a reason reworded to start otherwise is no longer recognised.
  return fault.reason.starts_with("it ");
}

std::string why(const RunDiagnosis::Fault& fault) {
  return fault.reason.empty() ? std::string(failureText(fault.kind)) : fault.reason;
}

}  // namespace ratiomon::causes

#include <string>
#include <string_view>

#include "run/diagnosis/cause_text.h"

// The wrapping of cause lines to the width of the console or terminal they are shown on.
namespace ratiomon {

std::string CauseText::wrapped(std::string_view text, int columns) {
  // Two blanks of indent and at least a character of room after them.
  if (columns <= 3) {
    return std::string(text);
  }
  const std::size_t width = static_cast<std::size_t>(columns) - 1;
  constexpr std::string_view kIndent = "  ";
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string_view indent;
    while (indent.size() + line.size() > width) {
      const std::size_t room = width - indent.size();
      std::size_t cut = line.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) {
        cut = line.find(' ', room);
        if (cut == std::string_view::npos) {
          break;
        }
      }
      const std::string_view piece = line.substr(0, cut);
      out += indent;
      out += piece.substr(0, piece.find_last_not_of(' ') + 1);
      out += '\n';
      const std::size_t next = line.find_first_not_of(' ', cut);
      line = next == std::string_view::npos ? std::string_view() : line.substr(next);
      indent = kIndent;
    }
    if (!line.empty()) {
      out += indent;
      out += line;
    }
    if (end != std::string_view::npos) {
      out += '\n';
    }
  }
  return out;
}

}  // namespace ratiomon

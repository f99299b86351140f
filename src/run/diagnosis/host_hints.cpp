#include "run/diagnosis/host_hints.h"

#include <algorithm>

#include "run/diagnosis/cause_words.h"

namespace ratiomon::causes {

namespace {

bool looksLikeDosPath(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || path.find('\\') != std::string_view::npos;
}

// What a path ends in that the system may take another way than the sysop meant.
std::string trailingHint(std::string_view path, const HostConventions& host) {
  // Win32 drops blanks and periods; a tab, which it refuses in a name, is no blank there.
  const std::string_view trailing = host.dropsTrailingBlanksAndPeriods ? " ." : " \t.";
  const std::size_t kept = path.find_last_not_of(trailing);
  const std::string_view tail = kept == std::string_view::npos ? path : path.substr(kept + 1);
  if (tail.empty()) {
    return {};
  }
  std::size_t periods = 0;
  for (const char c : tail) {
    periods += c == '.' ? 1 : 0;
  }
  const std::size_t blanks = tail.size() - periods;
  std::string what;
  if (blanks > 0) {
    what = counted(blanks, "a blank", "blanks");
  }
  if (periods > 0) {
    what += (what.empty() ? "" : " and ") + counted(periods, "a period", "periods");
  }
  if (!host.dropsTrailingBlanksAndPeriods) {
    return "; it ends in " + what + (tail.size() == 1 ? ", which is" : ", which are") +
           " part of the name";
  }
  const std::string_view name = path.substr(0, path.size() - tail.size());
  return "; it ends in " + what + ", which Windows drops from a name, as DOS did" +
         (name.empty() ? std::string() : ", so it names " + shown(name));
}

// Marks that an editor writes at the start of a text file.
struct TextMark {
  SettingsTrace::Mark mark;
  std::string_view bytes;
  std::string_view words;
};
constexpr TextMark kTextMarks[] = {
    {SettingsTrace::Mark::utf8, "\xEF\xBB\xBF",
     "the bytes EF BB BF, the UTF-8 byte order mark that Notepad writes for the encoding "
     "\"UTF-8 with BOM\""},
    {SettingsTrace::Mark::utf16LittleEndian, "\xFF\xFE",
     "the bytes FF FE, the mark of a file that Notepad saved as \"Unicode\" (UTF-16)"},
    {SettingsTrace::Mark::utf16BigEndian, "\xFE\xFF",
     "the bytes FE FF, the mark of a file that Notepad saved as \"Unicode big endian\" "
     "(UTF-16)"},
};

// True when every byte above 127 in `text` belongs to a well-formed UTF-8 sequence.
bool formsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size()) {
      return false;
    }
    for (std::size_t next = at + 1; next < at + length; ++next) {
      if ((static_cast<unsigned char>(text[next]) & 0xC0) != 0x80) {
        return false;
      }
    }
    at += length;
  }
  return true;
}

}  // namespace

std::string crLf(const HostConventions& host) {
  return "end every line with CR LF, for example " + std::string(host.crLfHowTo);
}

std::string pathHints(const RunDiagnosis& diagnosis, const HostConventions& host) {
  std::string_view path = diagnosis.settings.userFilePath;
  std::string hints;
  for (const TextMark& mark : kTextMarks) {
    if (path.starts_with(mark.bytes)) {
      hints += "; it starts with " + std::string(mark.words) +
               (mark.mark == SettingsTrace::Mark::utf8 ? "" : ", whose bytes 0 the run drops") +
               ": save " + std::string(kConfig) + " again with the encoding \"ANSI\"";
      path.remove_prefix(mark.bytes.size());
      break;
    }
  }
  const std::size_t last = path.find_last_not_of(" \t");
  if (path.size() >= 2 && path.front() == '"' && last != 0 && last != std::string_view::npos &&
      path[last] == '"') {
    hints +=
        "; it is in double quotes, as Explorer's \"Copy as path\" gives it, but the quotes are "
        "not read as quotes here: write the path without them";
  }
  if (!host.dosPaths && looksLikeDosPath(path)) {
    hints +=
        "; it is written as a DOS path, with a drive letter or backslashes, which Linux and "
        "other Unix systems take as part of a file name: write it as this system names the "
        "file, such as " +
        std::string(host.examplePath);
  }
  if (!diagnosis.userFileOtherCase.empty()) {
    hints += "; its folder holds " + shown(diagnosis.userFileOtherCase) +
             ", a name that differs only in case, which this system takes as another file: "
             "write the name in line 1 as it stands in the folder";
  }
  return hints + trailingHint(path, host);
}

std::string markWords(SettingsTrace::Mark mark) {
  for (const TextMark& known : kTextMarks) {
    if (known.mark == mark) {
      return std::string(known.words);
    }
  }
  return {};
}

// Windows reads the path's bytes in the OEM code page, as the board and DOS editors write them;
// Notepad writes another code page, so a name with a byte above 127 typed there names another
// file. The name shown second keeps those bytes, which a console shows as the OEM glyphs: the
// file that a run opens. A note, not a warning: where DOS tools wrote the path, that is the
// board's own file; where Notepad wrote it, the file a run opens is missing, which the run and
// the preview warn of.
void oemNameNote(std::string_view path, std::vector<std::string>& notes) {
  const bool high = std::any_of(path.begin(), path.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (!high) {
    return;
  }
  notes.push_back(
      configLine(1) + ", " + shown(path) +
      ", holds bytes above 127, which Windows reads in the OEM code page, as DOS and the board "
      "write them: the file it names is " +
      shown(path, true) +
      "; Notepad does not write that code page, so keep the path in plain ASCII" +
      (formsUtf8(path) ? " (these bytes form UTF-8, which Notepad writes by default since Windows "
                         "10 version 1903)"
                       : ""));
}

}  // namespace ratiomon::causes

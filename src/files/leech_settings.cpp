#include "files/leech_settings.h"

#include "files/config_line_reader.h"
#include "files/parse_number.h"
#include "runtime/arithmetic.h"
#include "runtime/failure.h"

namespace ratiomon {

LeechSettings loadSettings(InputFile& file, SettingsTrace* trace) {
  SettingsTrace untraced;
  SettingsTrace& traced = trace != nullptr ? *trace : untraced;
  traced = SettingsTrace{};
  ConfigLineReader reader(file);
  traced.mark = reader.takeMark();
  if (traced.mark == SettingsTrace::Mark::utf16LittleEndian ||
      traced.mark == SettingsTrace::Mark::utf16BigEndian) {
    // Every other byte of such a file is 0, which a line drops: its path would name a file no
    // sysop wrote, so the file is refused before anything is opened on its word.
    throw Failure(FailureKind::illegalFunctionCall, kUtf16Text);
  }
  auto nextLine = [&]() -> const std::string& {
    return traced.lines[static_cast<std::size_t>(traced.taken)] = reader.readConfigLine();
  };

  LeechSettings settings;
  settings.userFilePath = nextLine();
  ++traced.taken;
  settings.leechNote = nextLine();
  ++traced.taken;
  // Each number is converted and stored before the next line is read, so a bad line stops the
  // load without touching the lines behind it.
  for (float* number : {&settings.minDownloads, &settings.leechLevel, &settings.restoreLevel,
                        &settings.exemptLevel}) {
    *number = toSingle(parseNumber(nextLine()));
    ++traced.taken;
  }
  return settings;
}

}  // namespace ratiomon

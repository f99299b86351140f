#include "files/leech_settings.h"

#include "files/config_line_reader.h"
#include "files/parse_number.h"
#include "runtime/arithmetic.h"

namespace ratiomon {

LeechSettings loadSettings(InputFile& file) {
  ConfigLineReader reader(file);
  LeechSettings settings;
  settings.userFilePath = reader.readConfigLine();
  settings.leechNote = reader.readConfigLine();
  // Each number is converted and stored before the next line is read, so a bad line stops the
  // load without touching the lines behind it.
  for (float* number : {&settings.minDownloads, &settings.leechLevel, &settings.restoreLevel,
                        &settings.exemptLevel}) {
    *number = toSingle(parseNumber(reader.readConfigLine()));
  }
  return settings;
}

}  // namespace ratiomon

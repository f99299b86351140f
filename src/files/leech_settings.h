#pragma once

#include <string>

#include "files/settings_trace.h"
#include "platform/contracts/input_file.h"

namespace ratiomon {

// The six settings of a run, in the order of the configuration file's lines.
struct LeechSettings {
  std::string userFilePath;  // used exactly as read, nothing trimmed
  std::string leechNote;     // only its first 40 bytes reach a record
  float minDownloads = 0;    // a negative value switches the leech rule off
  float leechLevel = 0;      // also the expire security both rules write
  float restoreLevel = 0;
  float exemptLevel = 0;
};

// Reads the six settings from a configuration file positioned at its start, strictly in order,
// and stops at the first fault with its Failure. A UTF-8 byte order mark at the start is
// skipped; a UTF-16 one fails the load with Failure(illegalFunctionCall, kUtf16Text) before
// line 1. Nothing after the sixth line is read. When `trace` is given, it follows the load
// line by line, up to the fault, and keeps the mark.
LeechSettings loadSettings(InputFile& file, SettingsTrace* trace = nullptr);

}  // namespace ratiomon

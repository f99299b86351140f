#pragma once

#include <string_view>

namespace ratiomon {

// The two messages of the run's failure traps. They are fixed texts, byte for byte: sysops,
// their scripts and their habits look for exactly these lines.

// Shown when RATIOMON.CFG cannot be opened.
inline constexpr std::string_view kConfigMissingMessage =
    "COULD NOT FIND 'RATIOMON.CFG' IN CURRENT DIRECTORY...";

// Shown for every later failure, whatever its cause.
inline constexpr std::string_view kRunFailedMessage =
    "ERROR READING 'RATIOMON.CFG' VALUES. CHECK FILE AND RUN AGAIN...";

}  // namespace ratiomon

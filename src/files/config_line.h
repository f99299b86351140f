#pragma once

#include <cstddef>
#include <string>

#include "platform/input_file.h"

namespace ratiomon {

// The longest configuration line the reader takes.
inline constexpr std::size_t kLongestConfigLine = 32766;

// Reads the next line of a configuration file. Only a carriage return that starts the line or
// follows a byte other than a line feed ends a line; a line feed right after it is consumed.
// 0x1A ends the file, 0x00 is dropped, every other byte is kept. Raises Failure(inputPastEnd)
// when no byte is left at the call, Failure(lineTooLong) past kLongestConfigLine bytes.
std::string readConfigLine(InputFile& file);

}  // namespace ratiomon

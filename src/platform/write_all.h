#pragma once

#include <string_view>

namespace ratiomon {

// Writes all the bytes to a file descriptor, going on after partial writes and interrupted
// calls and waiting when the descriptor is non-blocking and full (standard output shares its
// flags with a terminal's standard input). Returns false on any other error (EPIPE, EIO, a
// hang-up); it never throws and never raises SIGPIPE by itself.
bool writeAll(int fd, std::string_view bytes);

}  // namespace ratiomon

#pragma once

namespace ratiomon {

// Whether this process is a background job of the terminal `fd`: the terminal is its
// controlling terminal and another process group holds its foreground. Such a job is stopped
// (SIGTTOU, SIGTTIN) when it changes the terminal's modes, flushes it or reads it. False when
// `fd` is no terminal or not the controlling one, where no job control applies.
// Async-signal-safe.
bool inTerminalBackground(int fd);

}  // namespace ratiomon

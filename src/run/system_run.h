#pragma once

namespace ratiomon {

// Runs the checker on this system: the terminal session, the real files, the display and
// keyboard that fit standard output and input. Returns the exit status, always 0.
int runOnSystem();

}  // namespace ratiomon

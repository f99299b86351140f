#pragma once

namespace ratiomon {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (for reading as standard
// input, for writing as output and error), so that no file the program opens later can take
// its number: a user file on descriptor 0 would be read as keys, one on descriptor 1 would
// receive the screen. Called before anything else is opened. Where /dev/null cannot be
// opened, the root folder opened for reading stands in: it reads as nothing and takes no
// writes.
void guardStandardDescriptors();

}  // namespace ratiomon

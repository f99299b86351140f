#pragma once

#include <sys/stat.h>

#include <string>

namespace ratiomon {

// The path of the open file `fd` (`status` its own) where its volume numbers a file only while
// the kernel holds it in memory, FAT (msdos, vfat) and exFAT on Linux: there a file closed and
// forgotten comes back under another number, also when it is opened by another case or its 8.3
// name. Each name in it that such a volume holds is the one its folder lists, so that every
// name of the file gives this one path. Empty on every other volume, and when it cannot be
// told: no /proc, a folder that may not be read, a file no longer there.
std::string listedPath(int fd, const struct stat& status);

// Whether the open file or folder `fd` is on such a volume, which also finds a file by each of
// its names with ASCII letters of the other case. False on every other system.
bool numbersWhileHeldOnly(int fd);

}  // namespace ratiomon

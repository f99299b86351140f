#pragma once

#include <cstdint>
#include <string>

namespace ratiomon {

// Which file an open reached, as the system tells it of the open file itself, and what the
// rules about planted names need to know of it. Two opens of one file give the same file
// (sameFile) whatever names, links or aliases they went through: a hard link, a symbolic link,
// another case or an 8.3 name of the name on Windows.
struct FileIdentity {
  enum class Kind : std::uint8_t {
    none,     // no file: one not yet created, or output that no name leads to
    regular,  // a file that holds bytes
    folder,
    device,  // a character device, such as /dev/null
    fifo,
    other,  // a socket, a block device
  };

  Kind kind = Kind::none;
  // The file's number on its volume: POSIX st_dev and st_ino; on Windows the volume serial
  // number and the file index (FILE_ID_INFO's 128 bits where the index is 0, as on ReFS).
  std::uint64_t volume = 0;
  std::uint64_t indexHigh = 0;
  std::uint64_t indexLow = 0;
  // The file's final path, compared as well: where its file system gives no number, and where
  // it numbers a file only while the system holds it in memory (FAT and exFAT on Linux), which
  // can give a file closed and opened again another number. There each name in it is the one
  // its folder lists, whichever case or 8.3 name the file was opened by.
  std::string finalPath;
  // Who may change it: the user who owns it, by name ("#1001" for a number without one),
  // when that is not the user this process runs as (empty when it is, and on Windows);
  // whether a user other than its owner may write it; how many names (hard links) it has.
  std::string otherOwner;
  bool othersMayWrite = false;
  std::uint32_t links = 1;

  bool numbered() const { return volume != 0 || indexHigh != 0 || indexLow != 0; }

  // Whether both are the one file: the same number, or the same final path. Nothing is the
  // same as a file that is not there.
  bool sameFile(const FileIdentity& other) const {
    if (kind == Kind::none || other.kind == Kind::none) {
      return false;
    }
    if (numbered() && other.numbered() && volume == other.volume && indexHigh == other.indexHigh &&
        indexLow == other.indexLow) {
      return true;
    }
    return !finalPath.empty() && finalPath == other.finalPath;
  }
};

}  // namespace ratiomon

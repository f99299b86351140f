#pragma once

#include <cstdint>

namespace ratiomon {

// The mark a journal ends with once its changes are durable: written and synced only after the
// user file's own sync. A journal without it is unfinished: its run was killed, or lost its
// power, and the next one mends the records it names.
struct JournalEnd {
  enum class Way : std::uint8_t {
    finished = 1,  // its run or undo went through to its end, its changes made durable
    mended = 2,    // it was found unfinished, and a later run or undo mended its records
  };

  std::uint32_t entries = 0;     // how many entries stand before it
  std::uint32_t carriedOut = 0;  // the first this many were carried out (or may have been)
  Way way = Way::finished;

  bool operator==(const JournalEnd&) const = default;
};

}  // namespace ratiomon

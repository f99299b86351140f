#pragma once

#include <cstddef>
#include <string>

namespace ratiomon::testing {

// Judges a user file that a run may have left halfway: against the file as it was before and
// the file a complete run over the same bytes leaves.
struct BoardCheck {
  struct Outcome {
    std::string problem;     // empty when the file passes
    int newRecords = 0;      // records that hold their new bytes and differ from the old
    int changedRecords = 0;  // records the complete run changed
    bool torn = false;       // the allowed torn record is neither old nor new
  };

  // As tornRecord: whichever record the walk was writing when it was cut off.
  static constexpr std::size_t kRecordInProgress = static_cast<std::size_t>(-1);

  // Passes when the file has its old length; every byte outside security, expireSecurity and
  // statusNote of whole records, and every byte of a tail, is as before; every whole record is
  // exactly its old or exactly its new bytes; and the new records come before the old ones
  // among the changed, since the walk goes forward and never resumes. Record `tornRecord`
  // (from 1; 0 for none; kRecordInProgress for the first changed record not yet new) may
  // instead hold, byte by byte, either the old or the new byte.
  static Outcome check(const std::string& before, const std::string& complete,
                       const std::string& after, std::size_t tornRecord = 0);

  // Whether a byte at this position of a record belongs to a field the checker writes.
  static bool owned(std::size_t positionInRecord);
};

}  // namespace ratiomon::testing

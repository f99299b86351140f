/*
 * Compares three copies of a user file: the bytes before a run, the bytes a complete run leaves
 * and the bytes actually found. The check settles the lengths first, then the bytes outside the
 * owned fields, and last walks the records in order, sorting each changed one into new, old or
 * torn. The first problem ends the check, and the record walk relies on the lengths having
 * matched.
 */
#include "support/board_check.h"

#include <string_view>
#include <utility>
#include <vector>

#include "files/record_layout.h"

namespace ratiomon::testing {

bool BoardCheck::owned(std::size_t at) {
  for (RecordField field :
       {RecordField::security, RecordField::expireSecurity, RecordField::statusNote}) {
    const FieldRange& range = RecordLayout::of(field);
    if (at >= range.offset && at < range.offset + range.width) {
      return true;
    }
  }
  return false;
}

BoardCheck::Outcome BoardCheck::check(const std::string& before, const std::string& complete,
                                      const std::string& after, std::size_t tornRecord) {
  Outcome outcome;
  // Returns a copy of the outcome, so a failure still carries the counts gathered up to that
  // record.
  auto fail = [&](std::string problem) {
    outcome.problem = std::move(problem);
    return outcome;
  };
  // The record walk cuts all three strings at the same offsets, so equal lengths have to be
  // established first.
  if (complete.size() != before.size()) {
    return fail("the complete run changed the length");
  }
  if (after.size() != before.size()) {
    return fail("length " + std::to_string(after.size()) + " instead of " +
                std::to_string(before.size()));
  }
  // The runs of bytes between the owned fields, compared a run at a time.
  static const std::vector<std::pair<std::size_t, std::size_t>> foreign = [] {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t at = 0; at < RecordLength; ++at) {
      if (owned(at)) {
        continue;
      }
      // Extends the last run when this byte follows it directly: if only byte 3 of bytes 0 to 5
      // were owned, the runs would be (0, 3) and (4, 2).
      if (!runs.empty() && runs.back().first + runs.back().second == at) {
        ++runs.back().second;
      } else {
        runs.emplace_back(at, 1);
      }
    }
    return runs;
  }();
  const std::size_t whole = before.size() / RecordLength * RecordLength;
  for (std::size_t start = 0; start < whole; start += RecordLength) {
    for (const auto& [offset, width] : foreign) {
      if (before.compare(start + offset, width, after, start + offset, width) != 0) {
        return fail("record " + std::to_string(start / RecordLength + 1) +
                    " changed outside the owned fields, at " + std::to_string(offset));
      }
    }
  }
  // The position may equal the file's size; compare accepts that and finds two empty tails equal.
  if (before.compare(whole, std::string::npos, after, whole, std::string::npos) != 0) {
    return fail("the tail after the last whole record changed");
  }
  bool oldSeen = false;
  for (std::size_t r = 0; r < before.size() / RecordLength; ++r) {
    const std::string_view old = std::string_view(before).substr(r * RecordLength, RecordLength);
    const std::string_view now = std::string_view(complete).substr(r * RecordLength, RecordLength);
    const std::string_view got = std::string_view(after).substr(r * RecordLength, RecordLength);
    const auto record = [r] { return "record " + std::to_string(r + 1); };
    if (old == now) {
      if (got != old) {
        return fail(record() + " was changed although a complete run leaves it alone");
      }
      continue;
    }
    ++outcome.changedRecords;
    if (got == now) {
      if (oldSeen) {
        return fail(record() + " is new after an earlier changed record was left old");
      }
      ++outcome.newRecords;
      continue;
    }
    if (got == old) {
      oldSeen = true;
      continue;
    }
    if (r + 1 != tornRecord && tornRecord != kRecordInProgress) {
      return fail(record() + " is neither its old nor its new bytes");
    }
    for (std::size_t i = 0; i < RecordLength; ++i) {
      if (got[i] != old[i] && got[i] != now[i]) {
        return fail(record() + " (torn) byte " + std::to_string(i) + " is neither old nor new");
      }
    }
    if (oldSeen) {
      return fail(record() + " is torn after an earlier changed record was left old");
    }
    outcome.torn = true;
    // Nothing after the torn record may be new. With three changed records, new, torn, old passes
    // with newRecords 1 and changedRecords 3, while new, torn, new fails at the third.
    oldSeen = true;
  }
  return outcome;
}

}  // namespace ratiomon::testing

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "files/owned_fields.h"

namespace ratiomon {

// One change a journal names: the record, the first bytes of its username (the 16 the run log
// names), and its three owned fields before and after.
struct JournalEntry {
  static constexpr std::size_t kNameLength = 16;

  std::int32_t recordNumber = 0;
  std::array<std::uint8_t, kNameLength> name{};
  OwnedFields before;
  OwnedFields after;

  bool operator==(const JournalEntry&) const = default;
};

}  // namespace ratiomon

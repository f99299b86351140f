#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "files/user_record.h"

namespace ratiomon {

// The bytes of the three fields a run writes into a record, in file order: security (2),
// expireSecurity (2) and statusNote (40). What a journal keeps of a change, before and after,
// and all that a mend or an undo ever puts back.
struct OwnedFields {
  static constexpr std::size_t kLength = 44;
  using Bytes = std::array<std::uint8_t, kLength>;

  Bytes bytes{};

  // The fields as the record image holds them.
  static OwnedFields of(const UserRecord::Bytes& record);

  // Stores the fields into the record image; no other byte of it changes.
  void storeInto(UserRecord::Bytes& record) const;

  // The offset in a record of each byte of the fields, in order.
  static std::size_t recordOffset(std::size_t index);

  bool operator==(const OwnedFields&) const = default;
};

}  // namespace ratiomon

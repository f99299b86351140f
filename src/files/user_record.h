#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "files/record_field.h"
#include "files/record_layout.h"
#include "files/record_values.h"

namespace ratiomon {

// The one record image of an open user file: exactly the 1170 bytes of a record as read, with
// the field view of RecordLayout. Stores change the image in place; bytes no store touched go
// back to the file exactly as they came.
class UserRecord {
 public:
  using Bytes = std::array<std::uint8_t, RecordLength>;

  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }

  // The int16 fields as single-precision working values.
  RecordValues decode() const;

  // Rounds the value half to even and stores it little-endian into an int16 field. Raises
  // Failure(overflow), leaving the field as it was, when the result lies outside -32768..32767.
  void storeInt16(RecordField field, float value);

  // Stores text left-aligned into a text field, cut to its width or filled with spaces.
  void storeText(RecordField field, std::string_view text);

  // Every byte of a field as stored, exactly its width.
  std::string_view fieldBytes(RecordField field) const;

 private:
  float int16At(RecordField field) const;

  Bytes bytes_{};
};

}  // namespace ratiomon

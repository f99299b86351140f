/*
 * Translates between the bytes of a record image and working values. Each access asks RecordLayout
 * for the field's offset, so reads and stores agree on where a field lies. decode returns a copy,
 * which later stores do not change.
 */
#include "files/user_record.h"

#include <algorithm>
#include <cassert>

#include "runtime/arithmetic.h"

namespace ratiomon {

float UserRecord::int16At(RecordField field) const {
  const std::size_t at = RecordLayout::of(field).offset;
  // Low byte first: bytes FE FF join to 0xFFFE, which the signed cast below reads as -2, not
  // 65534.
  const auto raw = static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  return static_cast<float>(static_cast<std::int16_t>(raw));
}

RecordValues UserRecord::decode() const {
  RecordValues values;
  values.security = int16At(RecordField::security);
  values.expireSecurity = int16At(RecordField::expireSecurity);
  values.downloads = int16At(RecordField::downloads);
  values.uploads = int16At(RecordField::uploads);
  values.timesOn = int16At(RecordField::timesOn);
  values.doorsEntered = int16At(RecordField::doorsEntered);
  values.messagesEntered = int16At(RecordField::messagesEntered);
  values.deleteFlag = int16At(RecordField::deleteFlag);
  return values;
}

void UserRecord::storeInt16(RecordField field, float value) {
  const FieldRange& range = RecordLayout::of(field);
  assert(range.encoding == FieldEncoding::int16);
  // Converted before either byte is written, so a throw cannot leave a half-changed field.
  const auto raw = static_cast<std::uint16_t>(toInt16(value));
  bytes_[range.offset] = static_cast<std::uint8_t>(raw & 0xFF);
  bytes_[range.offset + 1] = static_cast<std::uint8_t>(raw >> 8);
}

void UserRecord::storeText(RecordField field, std::string_view text) {
  const FieldRange& range = RecordLayout::of(field);
  assert(range.encoding == FieldEncoding::text);
  const std::size_t kept = std::min(text.size(), range.width);
  auto* field_start = bytes_.data() + range.offset;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), kept, field_start);
  // With a width of 5, "AB" gets three spaces; text that fills the field leaves nothing to pad.
  std::fill(field_start + kept, field_start + range.width, static_cast<std::uint8_t>(' '));
}

std::string_view UserRecord::fieldBytes(RecordField field) const {
  const FieldRange& range = RecordLayout::of(field);
  // The view points into this image: it shows later stores and must not outlive the record.
  return {reinterpret_cast<const char*>(bytes_.data() + range.offset), range.width};
}

}  // namespace ratiomon

#pragma once

#include <cstdint>
#include <span>

namespace ratiomon {

// The CRC-32 of zip, PNG and Ethernet (the reflected polynomial 0xEDB88320, all ones in and out),
// computed from tables eight bytes at a time, so that every host gives the same value for the same
// bytes. `previous` continues the checksum of bytes that came before: crc32(b, crc32(a)) is
// the checksum of a followed by b.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t previous = 0);

}  // namespace ratiomon

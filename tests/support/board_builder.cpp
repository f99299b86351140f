/*
 * Makes the input files of test runs in memory: user records filled with a repeatable pattern,
 * boards that are such records joined without separators, and configuration text. Each board goes
 * through record for the contents and bytes for the raw form, with a new seed per user so that the
 * filler differs between records. Nothing is kept between calls, so the same arguments give the
 * same bytes. Only copyDemo touches the disk.
 */
#include "support/board_builder.h"

#include <cstdint>

#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon::testing {

UserRecord BoardBuilder::record(const User& user, unsigned seed) {
  UserRecord record;
  // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined and the same on each
  // platform. The multiplication spreads neighbouring seeds far apart.
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (auto& byte : record.bytes()) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  // Make sure the awkward values are there whatever the seed gives.
  record.bytes()[49] = 0x00;
  record.bytes()[50] = 0xFF;
  record.bytes()[100] = 0x1B;
  record.bytes()[1068] = 0x0D;
  // The user's fields have to be stored after the pattern, which would otherwise overwrite them.
  record.storeText(RecordField::username, user.name);
  record.storeInt16(RecordField::security, static_cast<float>(user.security));
  record.storeInt16(RecordField::downloads, static_cast<float>(user.downloads));
  record.storeInt16(RecordField::uploads, static_cast<float>(user.uploads));
  record.storeInt16(RecordField::expireSecurity, static_cast<float>(user.expireSecurity));
  record.storeInt16(RecordField::deleteFlag, static_cast<float>(user.deleteFlag));
  return record;
}

std::string BoardBuilder::board(std::span<const User> users, unsigned firstSeed) {
  std::string bytes;
  unsigned seed = firstSeed;
  for (const User& user : users) {
    // The class name is needed here because the local string hides the method of the same name.
    bytes += BoardBuilder::bytes(record(user, seed++));
  }
  return bytes;
}

std::string BoardBuilder::bytes(const UserRecord& record) {
  // The length is passed explicitly because records contain zero bytes, at which a string built
  // from the pointer alone would end.
  return std::string(reinterpret_cast<const char*>(record.bytes().data()), record.bytes().size());
}

std::string BoardBuilder::exampleBoard() {
  const User users[] = {
      {"SYSOP", 255, 500, 90},   {"NIGHT OWL", 30, 15, 0},   {"GREEN FROG", 10, 3, 2},
      {"OLD MILLER", 10, 40, 0}, {"LATE BLOOMER", 25, 2, 0},
  };
  std::string board;
  unsigned seed = 1;
  for (const User& user : users) {
    board += bytes(record(user, seed++));
  }
  return board;
}

std::string BoardBuilder::leeches(unsigned count) {
  std::string board;
  for (unsigned n = 1; n <= count; ++n) {
    // The number serves as both name suffix and seed, so a board of 3 leeches begins with the same
    // bytes as a board of 2.
    board += bytes(record({"LEECH " + std::to_string(n), 30, 15, 0}, n));
  }
  return board;
}

void BoardBuilder::copyDemo(const std::string& folder) {
  for (const char* name : {"USERS.DAT", "RATIOMON.CFG"}) {
    TempDir::write(folder + "/" + name, TempDir::read(sourcePath("demo/") + name));
  }
}

std::string BoardBuilder::config(std::string_view userFile, std::string_view note,
                                 std::string_view minDownloads, std::string_view leechLevel,
                                 std::string_view restoreLevel, std::string_view exemptLevel) {
  std::string text;
  for (std::string_view line :
       {userFile, note, minDownloads, leechLevel, restoreLevel, exemptLevel}) {
    text += line;
    // The last line gets its CR LF too, and an empty argument still yields a line, so the later
    // settings keep their positions.
    text += "\r\n";
  }
  return text;
}

}  // namespace ratiomon::testing

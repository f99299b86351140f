#pragma once

#include <span>
#include <string>
#include <string_view>

#include "files/user_record.h"

namespace ratiomon::testing {

// Builds user records and configuration files for tests.
class BoardBuilder {
 public:
  struct User {
    std::string_view name;
    int security = 10;
    int downloads = 0;
    int uploads = 0;
    int expireSecurity = 0;
    int deleteFlag = 0;
  };

  // A record with every byte set from a seeded pattern (reserved ranges included: zeros, 0xFF,
  // control codes, bytes above 0x7F), then the user's fields stored over it.
  static UserRecord record(const User& user, unsigned seed = 1);

  // The bytes of a record, for a user file.
  static std::string bytes(const UserRecord& record);

  // A user file of these users' records in order, seeded `firstSeed`, `firstSeed` + 1, ...
  static std::string board(std::span<const User> users, unsigned firstSeed = 1);

  // The five users of the example run, seeded records: a sysop (exempt), a new leech, an
  // unleech, a leech already demoted, and one with too few downloads.
  static std::string exampleBoard();

  // A user file of `count` leeches ("LEECH 1", "LEECH 2", ...), each one an entry line in the
  // log of a run under the usual settings (10, 10, 20, 50): a long log from a board of its size.
  static std::string leeches(unsigned count);

  // Copies the shipped demo board (USERS.DAT and RATIOMON.CFG) into a folder.
  static void copyDemo(const std::string& folder);

  // A configuration with CR LF line ends.
  static std::string config(std::string_view userFile, std::string_view note,
                            std::string_view minDownloads, std::string_view leechLevel,
                            std::string_view restoreLevel, std::string_view exemptLevel);
};

}  // namespace ratiomon::testing

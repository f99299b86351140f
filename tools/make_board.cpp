// Writes a user file for trying ratiomon out: either the small demo board shipped in demo/, or
// a large board of N seeded records with a chosen share of leeches and uploaders, for
// benchmarks and fault tests.
//
//   make_board demo FOLDER
//   make_board large FILE RECORDS [SEED [LEECH_PERCENT [UPLOADER_PERCENT]]]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/user_record.h"

namespace {

using ratiomon::RecordField;
using ratiomon::UserRecord;

struct Person {
  std::string_view name;
  int security;
  int downloads;
  int uploads;
  int deleteFlag;
  std::string_view city;
  std::string_view comment;
};

// The demo board: one of each kind of user the rules tell apart, with the settings in
// demo/RATIOMON.CFG (10 downloads, leech level 10, restore level 20, exempt level 50).
const Person kDemoBoard[] = {
    {"SYSOP", 255, 812, 344, 0, "PORTLAND, OR", "THE BOSS"},
    {"NIGHT OWL", 30, 15, 0, 0, "SALEM, OR", "CALLS AFTER MIDNIGHT"},
    {"GREEN FROG", 10, 3, 2, 0, "EUGENE, OR", "UPLOADED AT LAST"},
    {"OLD MILLER", 10, 40, 0, 0, "BEND, OR", "DEMOTED LAST WEEK"},
    {"LATE BLOOMER", 25, 2, 0, 0, "MEDFORD, OR", "NEW USER"},
    {"CO-SYSOP", 100, 120, 0, 0, "PORTLAND, OR", "EXEMPT ABOVE LEVEL 50"},
    {"JUST BELOW", 49, 99, 0, 0, "ASTORIA, OR", "ONE BELOW EXEMPT"},
    {"AT THE LINE", 30, 10, 0, 0, "ALBANY, OR", "EXACTLY TEN DOWNLOADS"},
    {"ONE SHORT", 30, 9, 0, 0, "CORVALLIS, OR", "NINE DOWNLOADS"},
    {"NEWBIE UPLOADER", 5, 0, 1, 0, "HOOD RIVER, OR", "FIRST UPLOAD"},
    {"STEADY SAM", 20, 50, 12, 0, "TILLAMOOK, OR", "ALREADY RESTORED"},
    {"DELETED DAVE", 30, 22, 0, 1, "BURNS, OR", "ACCOUNT DELETED"},
    {"GONE GRETA", 10, 4, 7, -1, "ONTARIO, OR", "DELETED, UPLOADED"},
    {"LOW AND SLOW", 5, 11, 0, 0, "NEWPORT, OR", "BELOW THE LEECH LEVEL"},
    {"BIG TAKER", 40, 32767, 0, 0, "SEASIDE, OR", "MAXED OUT"},
    {"ODD COUNT", 30, 15, -2, 0, "FLORENCE, OR", "NEGATIVE UPLOADS"},
    {"TWELVE", 12, 12, 0, 0, "DALLAS, OR", "NEW LEECH AT TWELVE"},
    {"TRADER JOE", 15, 30, 30, 0, "SISTERS, OR", "RATIO ONE TO ONE"},
    {"QUIET QUINN", 20, 0, 0, 0, "JOSEPH, OR", "NEVER DOWNLOADS"},
    {"MARGINAL MAX", 19, 5, 1, 0, "MADRAS, OR", "ONE BELOW RESTORE"},
};

// A small linear congruential generator: the same seed gives the same board everywhere.
class Random {
 public:
  explicit Random(unsigned long seed)
      : state_(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  unsigned next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state_ >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<unsigned>(n)); }

 private:
  unsigned long long state_;
};

std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// The draws of a field are taken one per statement: the order in which a call's arguments or
// an expression's operands are evaluated differs between compilers and targets, and the boards
// must be the same on every host. The order is the one x86-64's GCC happened to take, last
// part first, so that the boards made there stay as they were.
std::string phone(Random& random) {
  const int line = random.below(10000);
  const int exchange = random.below(1000);
  const int area = 200 + random.below(800);
  char text[16];
  std::snprintf(text, sizeof text, "(%03d)%03d-%04d", area, exchange, line);
  return text;
}

std::string date(Random& random) {
  const int year = 90 + random.below(10);
  const int day = 1 + random.below(28);
  const int month = 1 + random.below(12);
  return twoDigits(month) + "-" + twoDigits(day) + "-" + twoDigits(year);
}

std::string timeOfDay(Random& random) {
  const int minute = random.below(60);
  const int hour = random.below(24);
  return twoDigits(hour) + ":" + twoDigits(minute);
}

// Fills every field the way a board would, with blank-padded texts and the board's own bytes
// in the reserved ranges.
UserRecord makeRecord(const Person& person, Random& random) {
  UserRecord record;
  auto& bytes = record.bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = random.below(4) == 0 ? static_cast<std::uint8_t>(random.next()) : 0;
  }
  record.storeText(RecordField::username, person.name);
  std::string password = "PW";
  for (int i = 0; i < 6; ++i) {
    password += static_cast<char>('A' + random.below(26));
  }
  record.storeText(RecordField::password, password);
  record.storeText(RecordField::cityState, person.city);
  record.storeText(RecordField::lastOnDate, date(random));
  record.storeText(RecordField::lastOnTime, timeOfDay(random));
  record.storeText(RecordField::lastFileCheck, date(random));
  record.storeText(RecordField::voicePhone, phone(random));
  record.storeText(RecordField::dataPhone, phone(random));
  record.storeText(RecordField::expireDate, "00-00-00");
  record.storeText(RecordField::birthday, date(random));
  record.storeText(RecordField::comment, person.comment);
  record.storeText(RecordField::statusNote, "");
  record.storeInt16(RecordField::security, static_cast<float>(person.security));
  record.storeInt16(RecordField::expireSecurity, static_cast<float>(person.security));
  record.storeInt16(RecordField::downloads, static_cast<float>(person.downloads));
  record.storeInt16(RecordField::uploads, static_cast<float>(person.uploads));
  record.storeInt16(RecordField::timesOn, static_cast<float>(1 + random.below(3000)));
  record.storeInt16(RecordField::doorsEntered, static_cast<float>(random.below(500)));
  record.storeInt16(RecordField::messagesEntered, static_cast<float>(random.below(900)));
  record.storeInt16(RecordField::deleteFlag, static_cast<float>(person.deleteFlag));
  return record;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::string recordBytes(const UserRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes().data()), record.bytes().size());
}

int makeDemo(const std::string& folder) {
  Random random(1996);
  std::string board;
  for (const Person& person : kDemoBoard) {
    board += recordBytes(makeRecord(person, random));
  }
  const std::string config = "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n";
  return writeFile(folder + "/USERS.DAT", board) && writeFile(folder + "/RATIOMON.CFG", config) ? 0
                                                                                                : 1;
}

const char* const kSyllables[] = {"KA", "RO", "MI", "TE",  "LU",  "ZA",  "NO",  "BE",
                                  "SI", "DA", "VO", "GRE", "FLI", "STA", "MOR", "QUI"};

int makeLarge(const std::string& path, long records, unsigned long seed, int leechPercent,
              int uploaderPercent) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return 1;
  }
  Random random(seed);
  for (long n = 0; n < records; ++n) {
    std::string name;
    for (int s = 0, count = 2 + random.below(3); s < count; ++s) {
      name += kSyllables[random.below(16)];
    }
    name += " ";
    name += std::to_string(n + 1);
    const int kind = random.below(100);
    Person person{name, 30, 0, 0, 0, "SOMEWHERE, USA", "GENERATED USER"};
    if (kind < leechPercent) {
      // Demoted already or about to be: downloads over the threshold, nothing uploaded.
      person.security = random.below(2) == 0 ? 10 : 20 + random.below(29);
      person.downloads = 10 + random.below(500);
    } else if (kind < leechPercent + uploaderPercent) {
      // Has uploaded: some sit below the restore level and will be raised.
      person.security = random.below(3) == 0 ? 10 : 20 + random.below(29);
      person.downloads = random.below(500);
      person.uploads = 1 + random.below(100);
    } else {
      // Neither: too few downloads, or exempt.
      person.security = random.below(10) == 0 ? 50 + random.below(206) : 20 + random.below(29);
      person.downloads = random.below(10);
    }
    person.deleteFlag = random.below(50) == 0 ? 1 : 0;
    const std::string bytes = recordBytes(makeRecord(person, random));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      std::perror(path.c_str());
      std::fclose(file);
      return 1;
    }
  }
  return std::fclose(file) == 0 ? 0 : 1;
}

int usage() {
  std::fputs(
      "usage: make_board demo FOLDER\n"
      "       make_board large FILE RECORDS [SEED [LEECH_PERCENT [UPLOADER_PERCENT]]]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "demo") == 0) {
    return makeDemo(argv[2]);
  }
  if (argc >= 4 && argc <= 7 && std::strcmp(argv[1], "large") == 0) {
    const long records = std::strtol(argv[3], nullptr, 10);
    const unsigned long seed = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1;
    const int leeches = argc > 5 ? std::atoi(argv[5]) : 10;
    const int uploaders = argc > 6 ? std::atoi(argv[6]) : 30;
    if (records < 0 || leeches < 0 || uploaders < 0 || leeches + uploaders > 100) {
      return usage();
    }
    return makeLarge(argv[2], records, seed, leeches, uploaders);
  }
  return usage();
}

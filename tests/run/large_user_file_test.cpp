// User files past 2 GiB and past 4 GiB through the built program. Sparse files, so that they
// cost no disk; a 32-bit host built without 64-bit file offsets refuses them at open, or
// under an emulator walks none of their records.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "files/user_record.h"
#include "support/board_builder.h"
#include "support/built_programs.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::TempDir;

// The last record a run can address: its walk stops at the next one.
constexpr std::int64_t kLastReachable = 1835457;

std::int64_t offsetOf(std::int64_t record) {
  return (record - 1) * static_cast<std::int64_t>(RecordLength);
}

void writeAt(int fd, const std::string& bytes, std::int64_t offset) {
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
}

UserRecord readAt(const std::string& path, std::int64_t offset) {
  UserRecord record;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pread(fd, record.bytes().data(), RecordLength, static_cast<off_t>(offset)),
            static_cast<ssize_t>(RecordLength));
  ::close(fd);
  return record;
}

// A leech in the first record and one in the last reachable record, holes between them and
// after: the run walks to the last reachable record, demotes both, stops at the next one
// with its cause, and counts every record of the file as a user.
TEST(LargeUserFileTest, TheFirstAndTheLastReachableRecordAreWalkedAndChanged) {
  struct Case {
    const char* name;
    std::int64_t length;
    const char* users;
  };
  const Case cases[] = {
      {"just past 2 GiB", 2147513090, "1835481"},
      {"past 4 GiB", (std::int64_t{4} << 30) + 5000, "3670917"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir::write(
        dir.file("RATIOMON.CFG"),
        BoardBuilder::config("USERS.DAT", "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50"));
    const std::string board = dir.file("USERS.DAT");
    {
      const int fd = ::open(board.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      writeAt(fd, BoardBuilder::bytes(BoardBuilder::record({"FIRST LEECH", 20, 50, 0}, 1)), 0);
      writeAt(fd, BoardBuilder::bytes(BoardBuilder::record({"LAST LEECH", 30, 70, 0}, 2)),
              offsetOf(kLastReachable));
      ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.length)), 0);
      ::close(fd);
    }

    const auto result = ProgramRun{testing::ratiomonBinary(), {}, dir.path(), "/dev/null"}.run();
    EXPECT_EQ(result.exitStatus, 1) << "the walk ended by its trap";
    // Neither length is a whole number of records, which is warned of as well.
    const std::int64_t tail = c.length % static_cast<std::int64_t>(RecordLength);
    EXPECT_EQ(result.errors,
              "ratiomon: the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) is larger than 2 "
              "GiB: a run reaches records up to number 1835457 only, and stops at record "
              "1835458\nratiomon: warning: the user file \"USERS.DAT\" (line 1 of RATIOMON.CFG) "
              "is " +
                  std::to_string(c.length) +
                  " bytes, not a whole number of 1170-byte records: its last " +
                  std::to_string(tail) + " bytes are counted but never judged\n");
    const std::string log = TempDir::read(dir.file("RATIOMON.LOG"));
    EXPECT_NE(log.find("FIRST LEECH"), std::string::npos) << log;
    EXPECT_NE(log.find("LAST LEECH"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("TOTAL # OF USERS ---------> ") + c.users + " \r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("TOTAL # OF NEW LEECHES ---> 2 \r\n"), std::string::npos) << log;

    for (const std::int64_t record : {std::int64_t{1}, kLastReachable}) {
      SCOPED_TRACE("record " + std::to_string(record));
      const RecordValues values = readAt(board, offsetOf(record)).decode();
      EXPECT_EQ(values.security, 10.0f);
    }
    // The holes stay holes: nothing after the last reachable record was written.
    const UserRecord after = readAt(board, offsetOf(kLastReachable + 1));
    EXPECT_TRUE(std::all_of(after.bytes().begin(), after.bytes().end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(std::filesystem::file_size(board), static_cast<std::uintmax_t>(c.length));
  }
}

}  // namespace
}  // namespace ratiomon

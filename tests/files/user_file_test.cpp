/*
 * Drives UserFile against an in-memory file system and, in the tests named OnDisk, against real
 * files in a temporary folder. The object holds one record buffer: readRecord fills it, record()
 * gives access to change it, and writeRecord sends it to the given record number, so each read
 * replaces what the buffer held. The in-memory files also count reads, writes, syncs and closes,
 * which shows work that the bytes alone would not.
 */
#include "files/user_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/contracts/system_platform.h"
#include "runtime/failure.h"
#include "support/board_builder.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::MemoryFileSystem;

// Record i carries security 10 + i and the number i, so a record read from the wrong position
// shows. The tail is filled with 0x7E, which stands out from the zeros a short read is padded
// with.
std::string board(int records, std::size_t tail = 0) {
  std::string bytes;
  for (int i = 1; i <= records; ++i) {
    bytes += BoardBuilder::bytes(BoardBuilder::record({"USER", 10 + i}, static_cast<unsigned>(i)));
  }
  bytes += std::string(tail, '\x7E');
  return bytes;
}

TEST(UserFileTest, UserCountIsTheLengthOverTheRecordLength) {
  struct Case {
    std::size_t length;
    float count;
  };
  // The count keeps its fraction: 12285 bytes over records of 1170 give 10.5. The comparison is
  // exact, so a quotient rounded differently would fail.
  const Case cases[] = {
      {0, 0.0f},
      {11700, 10.0f},
      {12285, 10.5f},
      {4010, static_cast<float>(4010.0L / 1170.0L)},
      {5851, 5851.0f / 1170.0f},
      {1, static_cast<float>(1.0L / 1170.0L)},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.put("USERS.DAT", std::string(c.length, 'x'));
    UserFile users(files);
    users.open("USERS.DAT");
    EXPECT_EQ(users.userCount(), c.count) << c.length;
  }
}

TEST(UserFileTest, ReadsWholeRecordsThenMeetsTheEnd) {
  MemoryFileSystem files;
  const std::string bytes = board(3);
  files.put("USERS.DAT", bytes);
  UserFile users(files);
  users.open("USERS.DAT");
  for (int n = 1; n <= 3; ++n) {
    users.readRecord(n);
    ASSERT_FALSE(users.endOfFile()) << n;
    EXPECT_EQ(BoardBuilder::bytes(users.record()),
              bytes.substr((n - 1) * RecordLength, RecordLength));
    EXPECT_EQ(users.record().decode().security, 10 + n);
  }
  // Record 4 would start right at the end of the file. The buffer must come back zeroed, or it
  // would still show record 3.
  users.readRecord(4);
  EXPECT_TRUE(users.endOfFile());
  EXPECT_EQ(BoardBuilder::bytes(users.record()), std::string(RecordLength, '\0'));
  EXPECT_EQ(files.counts("USERS.DAT").reads, 4) << "one positioned read per record";
}

TEST(UserFileTest, AShortTailIsZeroFilledAndEndsTheFile) {
  MemoryFileSystem files;
  files.put("USERS.DAT", board(3, 500));
  UserFile users(files);
  users.open("USERS.DAT");
  // Three records take 3510 bytes, so only 500 of record 4's 1170 exist; the other 670 are filled
  // with zeros.
  users.readRecord(4);
  EXPECT_TRUE(users.endOfFile());
  const std::string image = BoardBuilder::bytes(users.record());
  EXPECT_EQ(image.substr(0, 500), std::string(500, '\x7E'));
  EXPECT_EQ(image.substr(500), std::string(670, '\0'));
  users.readRecord(3);
  EXPECT_FALSE(users.endOfFile()) << "a complete read clears the indicator";
}

TEST(UserFileTest, WritesTheWholeImageAtItsOwnPosition) {
  MemoryFileSystem files;
  const std::string before = board(3);
  files.put("USERS.DAT", before);
  UserFile users(files);
  users.open("USERS.DAT");
  users.readRecord(2);
  users.record().storeInt16(RecordField::security, 99);
  users.writeRecord(2);
  users.close();
  const std::string& after = files.get("USERS.DAT");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Security is a 16-bit field at offsets 47 and 48 of a record, and record 2 starts at
    // RecordLength because record numbers count from 1.
    const bool securityOfRecord2 = i == RecordLength + 47 || i == RecordLength + 48;
    if (!securityOfRecord2) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(after[RecordLength + 47], 99);
  EXPECT_EQ(files.counts("USERS.DAT").writes, 1);
  EXPECT_EQ(files.counts("USERS.DAT").syncs, 1) << "written records are made durable at close";
}

TEST(UserFileTest, ClosingAnUnchangedFileDoesNotSyncAndClosingTwiceIsHarmless) {
  MemoryFileSystem files;
  files.put("USERS.DAT", board(1));
  UserFile users(files);
  // Closing before any open is allowed too, so three closes around one open count as one.
  users.close();
  users.open("USERS.DAT");
  users.readRecord(1);
  users.close();
  users.close();
  EXPECT_EQ(files.counts("USERS.DAT").syncs, 0);
  EXPECT_EQ(files.counts("USERS.DAT").closes, 1);
}

TEST(UserFileTest, RecordNumbersOutsideTheAddressableRangeFail) {
  MemoryFileSystem files;
  files.put("USERS.DAT", board(1));
  UserFile users(files);
  users.open("USERS.DAT");
  for (std::int32_t n : {0, -1, UserFile::kLastRecordNumber + 1}) {
    try {
      users.readRecord(n);
      ADD_FAILURE() << n << " was read";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::badRecordNumber);
    }
    EXPECT_THROW(users.writeRecord(n), Failure);
  }
  users.readRecord(UserFile::kLastRecordNumber);  // offset 2^31 - 1170: a short read, no failure
  EXPECT_TRUE(users.endOfFile());
}

TEST(UserFileTest, OnDiskAMissingFileIsCreatedEmptyAndRecordsRoundTrip) {
  testing::TempDir dir;
  SystemPlatform system;
  UserFile users(system.files());
  const std::string path = dir.path() + "/USERS.DAT";
  users.open(path);
  EXPECT_EQ(users.length(), 0);
  EXPECT_EQ(users.userCount(), 0.0f);
  users.readRecord(1);
  EXPECT_TRUE(users.endOfFile());

  users.record() = BoardBuilder::record({"DISK USER", 42}, 7);
  // Saved now because the later readRecord calls overwrite the buffer. The refused write must
  // leave the buffer as it is, since the second writeRecord(2) sends the same bytes.
  const std::string image = BoardBuilder::bytes(users.record());
  EXPECT_FALSE(users.writeRecord(2)) << "a record past the end is not written";
  EXPECT_EQ(users.length(), 0);
  // The board grows its file by two empty records; now record 2 lies inside it.
  testing::TempDir::write(path, std::string(2 * RecordLength, '\0'));
  EXPECT_TRUE(users.writeRecord(2));
  EXPECT_EQ(users.length(), 2 * static_cast<std::int64_t>(RecordLength));
  users.readRecord(1);
  EXPECT_EQ(BoardBuilder::bytes(users.record()), std::string(RecordLength, '\0'));
  users.readRecord(2);
  EXPECT_EQ(BoardBuilder::bytes(users.record()), image);
  users.close();
  EXPECT_EQ(testing::TempDir::read(path).substr(RecordLength), image);
}

TEST(UserFileTest, OnDiskAFolderInPlaceOfTheFileFailsToOpen) {
  testing::TempDir dir;
  SystemPlatform system;
  UserFile users(system.files());
  EXPECT_THROW(users.open(dir.path()), Failure);
  // A missing file is created, but a missing folder above it is not.
  EXPECT_THROW(users.open(dir.path() + "/missing/USERS.DAT"), Failure);
  EXPECT_FALSE(users.isOpen());
}

// The board cuts its file short between the read of a record and its write-back. The record
// is written only when it still lies wholly inside the file; the file never grows.
TEST(UserFileTest, ARecordTheBoardCutOffIsNotWrittenBack) {
  struct Case {
    const char* what;
    // Record 3 covers bytes 2R to 3R - 1, that is 2340 to 3509, so the file must be at least 3R =
    // 3510 bytes long for the write. A length of 3R - 1 lacks just the last byte.
    std::size_t cutTo;
    bool written;
  };
  constexpr std::size_t R = RecordLength;
  const Case cases[] = {
      {"cut before the record", 2 * R, false},
      {"cut inside the record", 2 * R + 500, false},
      {"cut a byte short of its end", 3 * R - 1, false},
      {"cut right behind it", 3 * R, true},
      {"not cut", 5 * R, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    const std::string before = board(5);
    files.put("USERS.DAT", before);
    UserFile users(files);
    users.open("USERS.DAT");
    users.readRecord(3);
    // Replaces the contents while users still has the file open, so writeRecord must go by the
    // present length, not the one at the read.
    files.put("USERS.DAT", before.substr(0, c.cutTo));
    users.record().storeInt16(RecordField::security, 99);
    EXPECT_EQ(users.writeRecord(3), c.written);
    // The read of record 3 was complete and left the indicator clear, so it is the refused write
    // that sets it.
    EXPECT_EQ(users.endOfFile(), !c.written);
    EXPECT_EQ(files.get("USERS.DAT").size(), c.cutTo) << "the file kept the board's length";
    EXPECT_EQ(files.counts("USERS.DAT").writes, c.written ? 1 : 0);
  }
}

// The same on the system's own files, where the length is the system's answer of the moment.
TEST(UserFileTest, OnDiskARecordCutOffIsNotWrittenBackAndTheFileKeepsItsLength) {
  testing::TempDir dir;
  SystemPlatform system;
  const std::string path = dir.file("USERS.DAT");
  const std::string before = board(8);
  testing::TempDir::write(path, before);
  UserFile users(system.files());
  users.open(path);
  users.readRecord(7);
  // Record 7 starts at 6 * RecordLength, far behind the new end, so writing it would make the file
  // grow again.
  std::filesystem::resize_file(path, 2 * RecordLength);
  EXPECT_FALSE(users.writeRecord(7));
  users.close();
  EXPECT_EQ(testing::TempDir::read(path), before.substr(0, 2 * RecordLength));
}

}  // namespace
}  // namespace ratiomon

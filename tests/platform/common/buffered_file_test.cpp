// The buffered files of both systems, over a raw file that fails on cue.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/common/buffered_input_file.h"
#include "platform/common/buffered_output_file.h"

namespace ratiomon {
namespace {

// What the raw file was asked, and what it took. A send takes at most `room` more bytes, then
// fails as a full disk; a read gives `content` in pieces of at most `piece` bytes.
struct RawRecord {
  std::string sent;
  std::size_t room = std::string::npos;
  int sends = 0;
  int syncs = 0;
  int closes = 0;
  std::string content;
  std::size_t piece = 4096;
  int reads = 0;
};

class ScriptedRawFile final : public RawFile {
 public:
  explicit ScriptedRawFile(RawRecord& record) : record_(record) {}

  std::size_t read(std::span<unsigned char> buffer) override {
    ++record_.reads;
    const std::size_t count = std::min({buffer.size(), record_.piece, record_.content.size()});
    std::copy_n(record_.content.begin(), count, buffer.begin());
    record_.content.erase(0, count);
    return count;
  }
  FileIdentity identity() override { return {}; }
  Sent send(std::string_view bytes) override {
    ++record_.sends;
    const std::size_t count = std::min(bytes.size(), record_.room);
    record_.sent.append(bytes.substr(0, count));
    if (record_.room != std::string::npos) {
      record_.room -= count;
    }
    Sent sent{count, std::nullopt};
    if (count < bytes.size()) {
      sent.failure.emplace(FailureKind::diskFull);
    }
    return sent;
  }
  void sync() override { ++record_.syncs; }
  void close() override { ++record_.closes; }

 private:
  RawRecord& record_;
};

std::unique_ptr<BufferedOutputFile> outputOn(RawRecord& record) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<ScriptedRawFile>(record));
}

TEST(BufferedOutputFileTest, BytesGoOutWhenTheBufferIsFullAndAtClose) {
  RawRecord record;
  auto file = outputOn(record);
  file->write("HEADER\r\n");
  EXPECT_EQ(record.sends, 0) << "buffered";
  const std::string full(BufferedOutputFile::kBufferSize, 'x');
  file->write(full);
  EXPECT_EQ(record.sends, 1);
  EXPECT_EQ(record.sent, "HEADER\r\n" + full);
  file->write("SUMMARY\r\n");
  file->close();
  EXPECT_EQ(record.sent, "HEADER\r\n" + full + "SUMMARY\r\n");
  EXPECT_EQ(record.syncs, 1);
  EXPECT_EQ(record.closes, 1);
  file->close();
  file.reset();
  EXPECT_EQ(record.closes, 1) << "closed once";
  EXPECT_EQ(record.sends, 2);
}

// A full disk: the bytes that did not go out stay buffered, and a close tried again once there
// is room sends exactly those.
TEST(BufferedOutputFileTest, AFailedSendKeepsWhatItDidNotTake) {
  RawRecord record;
  record.room = 5;
  auto file = outputOn(record);
  file->write("0123456789");
  try {
    file->close();
    ADD_FAILURE() << "a full disk fails the close";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::diskFull);
  }
  EXPECT_EQ(record.sent, "01234");
  EXPECT_EQ(record.syncs, 0) << "nothing is synced before all is sent";
  EXPECT_EQ(record.closes, 0) << "the file stays open for another try";
  record.room = std::string::npos;
  file->close();
  EXPECT_EQ(record.sent, "0123456789");
  EXPECT_EQ(record.syncs, 1);
  EXPECT_EQ(record.closes, 1);
}

// An exception left the run before close(): what is buffered is still sent, best effort, and
// the file closed without a sync.
TEST(BufferedOutputFileTest, ADroppedFileSendsWhatItHolds) {
  for (const std::size_t room : {std::string::npos, std::size_t{3}}) {
    RawRecord record;
    record.room = room;
    outputOn(record)->write("LEECH LINE\r\n");
    EXPECT_EQ(record.sent, std::string("LEECH LINE\r\n").substr(0, room));
    EXPECT_EQ(record.syncs, 0);
    EXPECT_EQ(record.closes, 1);
  }
}

TEST(BufferedInputFileTest, BytesComeOneByOneAcrossReadsThenTheEnd) {
  RawRecord record;
  record.content = std::string("A\r\n\xff\0B", 6);
  record.piece = 4;
  {
    BufferedInputFile file(std::make_unique<ScriptedRawFile>(record));
    std::string got;
    int byte;
    while ((byte = file.readByte()) != -1) {
      got += static_cast<char>(byte);
    }
    EXPECT_EQ(got, std::string("A\r\n\xff\0B", 6));
    EXPECT_EQ(file.readByte(), -1);
    EXPECT_EQ(record.reads, 4) << "two pieces, then the end asked for twice";
  }
  EXPECT_EQ(record.closes, 1);
}

}  // namespace
}  // namespace ratiomon

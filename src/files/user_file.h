#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files/user_record.h"
#include "platform/contracts/file_system.h"

namespace ratiomon {

// The board's user file: fixed records of RecordLength bytes, record n (from 1) at byte
// (n - 1) * RecordLength, no header. The file is shared with the running board, so it is opened
// without any lock, every record is read with one positioned read and written back with one
// positioned write, and nothing is read ahead.
class UserFile {
 public:
  // The largest record number whose offset stays below 2^31.
  static constexpr std::int32_t kLastRecordNumber = 1835457;

  explicit UserFile(FileSystem& files) : files_(files) {}

  // Opens the file for reading and writing, creating it empty when it is missing.
  void open(const std::string& path);

  // After open(): whether the file was missing, so that the open created it. Asked of the
  // system right before the open; a board that makes the file in between is not seen.
  bool created() const { return created_; }

  // Closes the file; when records were written back, they are made durable first. Does
  // nothing when the file is not open.
  void close();

  // Makes the records written back so far durable, the file kept open.
  void sync();

  // Closes the file as it stands, without making anything durable and without failing: for
  // the path where a failure has already been reported.
  void abandon();

  bool isOpen() const { return file_ != nullptr; }

  // Which file the open reached, as the system tells it; nothing when the file is not open.
  FileIdentity identity() { return file_ ? file_->identity() : FileIdentity{}; }

  std::int64_t length();

  // length() / RecordLength as a single; it need not be whole.
  float userCount();

  // The length the last userCount() was taken from; nothing before the first.
  std::optional<std::int64_t> countedLength() const { return countedLength_; }

  // Reads record n into the image. A record that lies wholly or partly beyond the end of the
  // file leaves the bytes that did arrive at the start of the image, zeros after them, and sets
  // the end-of-file indicator. Raises Failure(badRecordNumber) for n outside 1..kLastRecordNumber.
  void readRecord(std::int32_t n);

  // True when the last readRecord delivered fewer than RecordLength bytes.
  bool endOfFile() const { return endOfFile_; }

  // Writes the whole image at record n, if the record still lies wholly inside the file as it
  // is right before the write; returns whether it was written. The board may have cut its file
  // short since the record was read, and a write past the new end would grow the file again
  // with zero records up to a deleted record brought back. A record not written sets the
  // end-of-file indicator, as a read past the end does.
  bool writeRecord(std::int32_t n);

  UserRecord& record() { return record_; }
  const UserRecord& record() const { return record_; }

 private:
  static std::int64_t offsetOf(std::int32_t n);

  FileSystem& files_;
  std::unique_ptr<SharedFile> file_;
  UserRecord record_;
  bool endOfFile_ = false;
  bool written_ = false;
  bool created_ = false;
  std::optional<std::int64_t> countedLength_;
};

}  // namespace ratiomon

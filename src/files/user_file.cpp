/*
 * Moves one record at a time between the file and a single image in memory. A successful open()
 * must come before reads, writes and length calls, which use the file handle without testing it. A
 * write marks the file as needing a sync; sync() and close() make it and clear the mark, while
 * abandon() only drops it.
 */
#include "files/user_file.h"

#include <algorithm>

#include "runtime/failure.h"

namespace ratiomon {

void UserFile::open(const std::string& path) {
  // Asked before the open, which creates a missing file and so would hide that it was missing.
  created_ = !files_.exists(path);
  file_ = files_.openShared(path);
  endOfFile_ = false;
  written_ = false;
}

void UserFile::close() {
  if (!file_) {
    return;
  }
  if (written_) {
    file_->sync();
    written_ = false;
  }
  file_->close();
  file_.reset();
}

void UserFile::sync() {
  if (written_) {
    file_->sync();
    written_ = false;
  }
}

void UserFile::abandon() {
  file_.reset();
  written_ = false;
}

std::int64_t UserFile::length() {
  return file_->length();
}

float UserFile::userCount() {
  // The quotient is formed with a 64-bit significand and only then rounded to single.
  countedLength_ = length();
  const long double quotient =
      static_cast<long double>(*countedLength_) / static_cast<long double>(RecordLength);
  return static_cast<float>(quotient);
}

std::int64_t UserFile::offsetOf(std::int32_t n) {
  // The last record starts at 1835456 * 1170 = 2147483520, just below 2^31; one more would start
  // at 2147484690.
  if (n < 1 || n > kLastRecordNumber) {
    throw Failure(FailureKind::badRecordNumber);
  }
  return static_cast<std::int64_t>(n - 1) * static_cast<std::int64_t>(RecordLength);
}

void UserFile::readRecord(std::int32_t n) {
  const std::int64_t offset = offsetOf(n);
  auto& image = record_.bytes();
  const std::size_t got = file_->readAt(offset, image);
  endOfFile_ = got < image.size();
  if (endOfFile_) {
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(got), image.end(), std::uint8_t{0});
  }
}

bool UserFile::writeRecord(std::int32_t n) {
  const std::int64_t offset = offsetOf(n);
  // Only a cut that lands between this look and the write itself can still grow the file.
  if (file_->length() < offset + static_cast<std::int64_t>(RecordLength)) {
    endOfFile_ = true;
    return false;
  }
  // Set before the write, so that one failing partway still leads to a sync.
  written_ = true;
  file_->writeAt(offset, record_.bytes());
  endOfFile_ = false;
  return true;
}

}  // namespace ratiomon

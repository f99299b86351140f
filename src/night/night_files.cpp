#include "night/night_files.h"

#include <utility>

#include "report/run_log.h"
#include "run/checker_run.h"

namespace ratiomon {

namespace {

// Passes every byte on, and keeps it, with the failure that ended the reading.
class RecordingInput final : public InputFile {
 public:
  RecordingInput(InputFile& file, ReadConfig& record) : file_(file), record_(record) {}

  int readByte() override {
    try {
      const int byte = file_.readByte();
      if (byte >= 0) {
        record_.bytes += static_cast<char>(byte);
      }
      return byte;
    } catch (const Failure& failure) {
      record_.readFailure = failure;
      throw;
    }
  }
  FileIdentity identity() override { return file_.identity(); }

 private:
  InputFile& file_;
  ReadConfig& record_;
};

// The bytes again, then the end or the failure that came after them.
class ReplayedInput final : public InputFile {
 public:
  explicit ReplayedInput(const ReadConfig& record) : record_(record) {}

  int readByte() override {
    if (next_ < record_.bytes.size()) {
      return static_cast<unsigned char>(record_.bytes[next_++]);
    }
    if (record_.readFailure) {
      throw *record_.readFailure;
    }
    return -1;
  }
  FileIdentity identity() override { return record_.identity; }

 private:
  const ReadConfig& record_;
  std::size_t next_ = 0;
};

// The held log as the run sees it.
class HeldLog final : public LogFile {
 public:
  HeldLog(LogFile& log, bool locked, const std::optional<Failure>& lockFailure, bool& begun)
      : log_(log), locked_(locked), lockFailure_(lockFailure), begun_(begun) {}

  bool regular() override { return log_.regular(); }
  FileIdentity identity() override { return log_.identity(); }
  bool lock() override {
    if (lockFailure_) {
      throw *lockFailure_;
    }
    return locked_;
  }
  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    return log_.readAt(offset, buffer);
  }
  std::unique_ptr<OutputFile> empty() override {
    std::unique_ptr<OutputFile> output = log_.empty();
    begun_ = true;
    return output;
  }
  std::unique_ptr<OutputFile> append() override { return log_.append(); }

 private:
  LogFile& log_;
  bool locked_;
  const std::optional<Failure>& lockFailure_;
  bool& begun_;
};

}  // namespace

ReadConfig ReadConfig::from(FileSystem& files) {
  ReadConfig record;
  std::unique_ptr<InputFile> file;
  try {
    file = files.openInput(CheckerRun::kConfigFileName);
  } catch (const Failure& failure) {
    record.openFailure = failure;
    return record;
  }
  record.identity = file->identity();
  record.untrusted = CheckerRun::untrustedConfig(files, record.identity);
  if (record.untrusted) {
    return record;
  }
  RecordingInput recording(*file, record);
  try {
    record.settings = loadSettings(recording);
  } catch (const Failure&) {
    // The run meets it again, as its own reader's failure, from the same bytes.
  }
  return record;
}

void NightFiles::hold(LogFile& held, bool locked, std::optional<Failure> lockFailure) {
  held_ = &held;
  locked_ = locked;
  lockFailure_ = std::move(lockFailure);
}

std::unique_ptr<InputFile> NightFiles::openInput(const std::string& path) {
  if (config_ != nullptr && path == CheckerRun::kConfigFileName) {
    if (config_->openFailure) {
      throw *config_->openFailure;
    }
    return std::make_unique<ReplayedInput>(*config_);
  }
  return inner_.openInput(path);
}

// The held log is handed once, and never opened a second time: a second descriptor's close
// would drop the lock.
std::unique_ptr<LogFile> NightFiles::openLog(const std::string& path) {
  if (held_ == nullptr || path != RunLog::kFileName) {
    return inner_.openLog(path);
  }
  if (handed_) {
    throw Failure(FailureKind::illegalFunctionCall, "the log is open already");
  }
  handed_ = true;
  return std::make_unique<HeldLog>(*held_, locked_, lockFailure_, begun_);
}

}  // namespace ratiomon

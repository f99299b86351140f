#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/contracts/file_system.h"
#include "report/run_log.h"

namespace ratiomon {

// The files of a preview: a run over this file system reads everything a real run reads, meets
// what a real run's opens would meet, and changes nothing on disk.
//
// - openInput passes through to the base, so RATIOMON.CFG is read exactly as a run reads it.
// - createOutput of the printed log (the run's RunLog::kFileName, or an undo's log for the dry
//   run of ratiomon-undo) first asks the base whether a run could create or replace the log
//   (checkCreateOutput), then gives the output that `logOutput` makes (standard output): the
//   same bytes the log would get. Of the other files a run or an undo replaces (the run's log,
//   the undo's, the journals a run writes or mends) it asks the same, and gives an output that
//   takes nothing. Any other file to be created is refused with Failure(permissionDenied): a
//   preview writes no file.
// - openLog of the run log does what createOutput does, and its lock() asks the base whether
//   another process holds the log's lock (checkLogLock), as a run would find it; the log there
//   is read as a run reads it to judge it, and nothing is locked or emptied. openAppend of the
//   files a run adds to (RunLog::kKeptFileName, JournalFile::kKeptFileName, the mend's log)
//   first asks whether a run could create or add to it (checkCreateOutput), then takes what a
//   run would add and writes nothing; any other file is refused as createOutput refuses it.
// - openShared first asks the base whether a run could open the user file for reading and
//   writing, or create it (checkOpenShared), then opens it read-only (the base's openReadOnly),
//   so records are read where they lie, one at a time, as in a run. A missing file, which a
//   run would create, is never created: it reads as the empty file a run would find. writeAt
//   stores nothing, so a changed record goes nowhere while the record image itself is still
//   changed and checked in memory as in a run.
class PreviewFileSystem final : public FileSystem {
 public:
  using LogOutput = std::function<std::unique_ptr<OutputFile>()>;

  // `printed` is the log whose bytes go to `logOutput`: the run's, or an undo's.
  PreviewFileSystem(FileSystem& base, LogOutput logOutput, std::string printed = RunLog::kFileName)
      : base_(base), logOutput_(std::move(logOutput)), printed_(std::move(printed)) {}

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;
  std::unique_ptr<LogFile> openLog(const std::string& path) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override;
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override;
  void checkCreateOutput(const std::string& path) override { base_.checkCreateOutput(path); }
  void checkOpenShared(const std::string& path) override { base_.checkOpenShared(path); }
  void checkLogLock(const std::string& path) override { base_.checkLogLock(path); }
  bool exists(const std::string& path) const override { return base_.exists(path); }

  // The length of the user file the last time the run asked for it; nothing before that.
  std::optional<std::int64_t> userFileLength() const { return userFileLength_; }

 private:
  FileSystem& base_;
  LogOutput logOutput_;
  std::string printed_;
  std::optional<std::int64_t> userFileLength_;
};

}  // namespace ratiomon

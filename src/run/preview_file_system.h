#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/common/forwarding_file_system.h"
#include "report/run_log.h"

namespace ratiomon {

// The files of a preview: a run over this file system reads everything a real run reads, meets
// what a real run's opens would meet, and changes nothing on disk.
//
// - openInput passes through to the base, so RATIOMON.CFG is read exactly as a run reads it,
//   and so does everything else but the three below.
// - openLog first asks the base whether a run could create or open the file for writing
//   (checkCreateOutput, which also applies the rule about links), then hands out the base's
//   inspection of it (inspectLog): the same kind of file, identity, bytes and lock the run's
//   openLog finds, and nothing locked, emptied or added. The printed log's empty() (the run's
//   RunLog::kFileName, or an undo's log for the dry run of ratiomon-undo) gives the output that
//   `logOutput` makes (standard output): the same bytes the log would get. Every other log
//   takes what a run would add to it and writes nothing.
// - createOutput of the printed log does what openLog's empty() does; of the other files a run
//   or an undo replaces (the run's log, the undo's, the journals a run writes or mends) it asks
//   whether a run could create or replace them, and gives an output that takes nothing; any
//   other file to be created (createNew too) is refused with Failure(permissionDenied): a
//   preview writes no file. openAppend of the files a run adds to (RunLog::kKeptFileName,
//   JournalFile::kKeptFileName, the mend's log) asks whether a run could create or add to it,
//   and takes what a run would add without writing it; any other is refused as createOutput
//   refuses it.
// - openShared first asks the base whether a run could open the user file for reading and
//   writing, or create it (checkOpenShared), then opens it read-only (the base's openReadOnly),
//   so records are read where they lie, one at a time, as in a run. A missing file, which a
//   run would create, is never created: it reads as the empty file a run would find. writeAt
//   stores nothing, so a changed record goes nowhere while the record image itself is still
//   changed and checked in memory as in a run.
class PreviewFileSystem final : public ForwardingFileSystem {
 public:
  using LogOutput = std::function<std::unique_ptr<OutputFile>()>;

  // `printed` is the log whose bytes go to `logOutput`: the run's, or an undo's.
  PreviewFileSystem(FileSystem& base, LogOutput logOutput, std::string printed = RunLog::kFileName)
      : ForwardingFileSystem(base),
        logOutput_(std::move(logOutput)),
        printed_(std::move(printed)) {}

  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;
  std::unique_ptr<OutputFile> createNew(const std::string& path) override;
  std::unique_ptr<LogFile> openLog(const std::string& path) override;
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override;

  // The length of the user file the last time the run asked for it; nothing before that.
  std::optional<std::int64_t> userFileLength() const { return userFileLength_; }

 private:
  LogOutput logOutput_;
  std::string printed_;
  std::optional<std::int64_t> userFileLength_;
};

}  // namespace ratiomon

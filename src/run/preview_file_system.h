#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace ratiomon {

// The files of a preview: a run over this file system reads everything a real run reads and
// changes nothing on disk.
//
// - openInput passes through to the base, so RATIOMON.CFG is read exactly as a run reads it.
// - createOutput of the run log (RunLog::kFileName) gives the output that `logOutput` makes
//   (standard output for ratiomon-preview): the same bytes a run writes into its log. Any other
//   file to be created is refused with Failure(permissionDenied): a preview writes no file.
// - openShared opens the user file read-only (the base's openReadOnly), so a missing file fails
//   and is never created, and records are read where they lie, one at a time, as in a run.
//   writeAt stores nothing, so a changed record goes nowhere while the record image itself is
//   still changed and checked in memory as in a run.
class PreviewFileSystem final : public FileSystem {
 public:
  using LogOutput = std::function<std::unique_ptr<OutputFile>()>;

  PreviewFileSystem(FileSystem& base, LogOutput logOutput)
      : base_(base), logOutput_(std::move(logOutput)) {}

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override;
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override;

 private:
  FileSystem& base_;
  LogOutput logOutput_;
};

}  // namespace ratiomon

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "files/leech_settings.h"
#include "platform/common/forwarding_file_system.h"
#include "platform/contracts/log_file.h"
#include "runtime/failure.h"

namespace ratiomon {

// RATIOMON.CFG as the nightly read it once with the run's own reader, so that the run reads
// the very same bytes (and meets the very same failure) and the copy the nightly keeps is of
// the user file that the run walks.
struct ReadConfig {
  std::optional<Failure> openFailure;  // the open was refused: nothing was read
  std::string bytes;                   // every byte the reader took
  std::optional<Failure> readFailure;  // a read that failed after them; none: the end came
  std::optional<LeechSettings> settings;
  FileIdentity identity;  // the file that was read

  static ReadConfig from(FileSystem& files);
};

// The files of the run that the nightly starts in its own process: the real ones, but for
// RATIOMON.LOG, which the nightly has opened and locked before anything else and holds until
// the night is filed, and RATIOMON.CFG when it has read it already. The run is handed the held
// log itself, never a second open of it: on POSIX systems closing any other descriptor of the
// file would drop the lock, and on Windows a second handle would be refused its own lock. Its
// lock() answers what the nightly's lock answered, without locking again.
class NightFiles final : public ForwardingFileSystem {
 public:
  // `held` may be null (the nightly could not open the log): the run then opens it itself
  // and meets the failure. `lockFailure` is what the nightly's lock met, other than another
  // run holding it; the run meets it too. `config`, when given, is what the run reads.
  NightFiles(FileSystem& files, LogFile* held, bool locked, std::optional<Failure> lockFailure,
             const ReadConfig* config);

  // Whether the run emptied the held log and began it.
  bool logBegun() const { return begun_; }

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<LogFile> openLog(const std::string& path) override;

 private:
  LogFile* held_;
  bool locked_;
  std::optional<Failure> lockFailure_;
  const ReadConfig* config_;
  bool handed_ = false;
  bool begun_ = false;
};

}  // namespace ratiomon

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
// the user file that the run walks. In a night by root, a RATIOMON.CFG that another user could
// have written is not read at all, as the run would not read it.
struct ReadConfig {
  std::optional<Failure> openFailure;  // the open was refused: nothing was read
  std::string bytes;                   // every byte the reader took
  std::optional<Failure> readFailure;  // a read that failed after them; none: the end came
  std::optional<LeechSettings> settings;
  FileIdentity identity;                    // the file that was read
  std::optional<UntrustedPlace> untrusted;  // a night by root refuses it: nothing was read

  static ReadConfig from(FileSystem& files);
};

// The files of the night and of the run it starts in its own process: the real ones, but for
// RATIOMON.LOG once the nightly holds it (opened and locked before anything else, held until the
// night is filed), and RATIOMON.CFG once it has read it already. The run is handed the held log
// itself, never a second open of it: on POSIX systems closing any other descriptor of the file
// would drop the lock, and on Windows a second handle would be refused its own lock. Its lock()
// answers what the nightly's lock answered, without locking again. Until hold() and replay(),
// every call goes to the real files, so that the nightly opens its own through this too.
class NightFiles final : public ForwardingFileSystem {
 public:
  explicit NightFiles(FileSystem& files) : ForwardingFileSystem(files) {}

  // From now on the held log is what openLog gives for RATIOMON.LOG, once. `locked` and
  // `lockFailure` are what the nightly's lock met (a failure other than another run holding
  // it); the run meets the same.
  void hold(LogFile& held, bool locked, std::optional<Failure> lockFailure);

  // From now on RATIOMON.CFG reads as `config`, which must outlive this.
  void replay(const ReadConfig& config) { config_ = &config; }

  // Whether the run emptied the held log and began it.
  bool logBegun() const { return begun_; }

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<LogFile> openLog(const std::string& path) override;

 private:
  LogFile* held_ = nullptr;
  bool locked_ = false;
  std::optional<Failure> lockFailure_;
  const ReadConfig* config_ = nullptr;
  bool handed_ = false;
  bool begun_ = false;
};

}  // namespace ratiomon

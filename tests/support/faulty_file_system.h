#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/forwarding_file_system.h"
#include "runtime/failure.h"

namespace ratiomon::testing {

// A FileSystem over another one (usually a MemoryFileSystem) that counts every operation on
// every file it hands out, in one sequence over the whole run, and can make the k-th of them
// fail. A failing call is not passed on, so nothing of it reaches the inner files, except for a
// short write: writeAt then stores a prefix of the bytes and fails as a full disk does.
class FaultyFileSystem final : public ForwardingFileSystem {
 public:
  enum class Operation {
    openInput,
    createOutput,
    openShared,
    readByte,
    readAt,
    writeAt,
    length,
    sync,
    closeShared,
    writeOutput,
    syncOutput,
    closeOutput,
  };

  struct Call {
    Operation operation;
    std::string path;
    std::int64_t offset = -1;  // for readAt and writeAt
  };

  struct Fault {
    long at = 0;  // the number of the call that fails, from 1; 0 for none
    FailureKind kind = FailureKind::pathFileAccess;
    // Every call from `at` on fails, as on a disk that stays full, rather than only that one.
    bool persistent = false;
    // When set and the failing call is a writeAt, this many bytes of it are stored first and
    // the call fails with diskFull whatever `kind` says.
    std::size_t shortWriteBytes = 0;
    // When set, the call at `at` does this instead of failing and then goes on as usual: a
    // test raises the run's stop request here, as a signal arriving at that moment would.
    std::function<void()> instead = nullptr;
    // When set with `persistent`, only the later calls of this operation fail, as a file whose
    // syncs keep failing while everything else it is asked does works.
    std::optional<Operation> only = std::nullopt;
  };

  FaultyFileSystem(FileSystem& inner, Fault fault) : ForwardingFileSystem(inner), fault_(fault) {}

  // Called with every call as it is made, before it is passed on or fails: a test looks at the
  // files as they stand at that moment.
  std::function<void(const Call&)> onCall;

  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<OutputFile> createOutput(const std::string& path) override;
  // A log is handed out as a stream, opened by a counted createOutput: the faults are in its
  // writes, syncs and close.
  std::unique_ptr<LogFile> openLog(const std::string& path) override;
  // Counted as a createOutput.
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override;
  std::unique_ptr<SharedFile> openShared(const std::string& path) override;
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override;
  // Counted as an openShared, as openReadOnly is.
  std::unique_ptr<SharedFile> openFixedReadOnly(const std::string& path) override;
  // Everything else, the checks and questions among it, is asked of the inner files and not
  // counted among the operations.

  // Every call made, the failing ones included, in order.
  const std::vector<Call>& calls() const { return calls_; }

  // The calls that failed, in order; empty when the run never reached the fault.
  const std::vector<Call>& failures() const { return failures_; }

  // What a file handed out does with a call it was asked for.
  enum class Verdict { pass, shortWrite };

  // Counts the call; throws the fault's Failure when this call is to fail, or answers
  // shortWrite when it is a writeAt that is to store part of its bytes and then fail.
  Verdict enter(Operation operation, const std::string& path, std::int64_t offset = -1);
  std::size_t shortWriteBytes() const { return fault_.shortWriteBytes; }

  static std::string_view name(Operation operation);

 private:
  Fault fault_;
  std::vector<Call> calls_;
  std::vector<Call> failures_;
};

}  // namespace ratiomon::testing

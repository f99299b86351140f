#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/failure_kind.h"

namespace ratiomon {

// The one exception type of the program, carrying its kind's fixed text. Only the run's two
// traps catch it; everything below them lets it pass.
//
// A failure the system reported may also carry the system's own words for it ("Read-only file
// system"), so that a sysop can be told why a file was refused. They never replace the fixed
// text: the traps and the failure report show only that.
class Failure : public std::exception {
 public:
  explicit Failure(FailureKind kind) : kind_(kind) {}
  Failure(FailureKind kind, std::string_view reason);
  FailureKind kind() const { return kind_; }
  std::string_view text() const { return failureText(kind_); }
  // The system's words, or empty when the failure did not come from the system.
  std::string_view reason() const;
  const char* what() const noexcept override;

 private:
  FailureKind kind_;
  // Shared, so that copying a failure while it is thrown never allocates or throws.
  std::shared_ptr<const std::string> reason_;
};

}  // namespace ratiomon

#pragma once

#include <exception>
#include <string_view>

#include "runtime/failure_kind.h"

namespace ratiomon {

// The one exception type of the program, carrying its kind's fixed text. Only the run's two
// traps catch it; everything below them lets it pass.
class Failure : public std::exception {
 public:
  explicit Failure(FailureKind kind) : kind_(kind) {}
  FailureKind kind() const { return kind_; }
  std::string_view text() const { return failureText(kind_); }
  const char* what() const noexcept override;

 private:
  FailureKind kind_;
};

}  // namespace ratiomon

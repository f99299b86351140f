#include "runtime/failure.h"

namespace ratiomon {

Failure::Failure(FailureKind kind, std::string_view reason) : kind_(kind) {
  if (!reason.empty()) {
    reason_ = std::make_shared<const std::string>(reason);
  }
}

std::string_view Failure::reason() const {
  return reason_ ? std::string_view(*reason_) : std::string_view();
}

// The texts are string literals, so the pointer stays valid for the life of the program.
const char* Failure::what() const noexcept {
  return failureText(kind_).data();
}

}  // namespace ratiomon

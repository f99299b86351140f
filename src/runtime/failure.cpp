#include "runtime/failure.h"

namespace ratiomon {

// The texts are string literals, so the pointer stays valid for the life of the program.
const char* Failure::what() const noexcept {
  return failureText(kind_).data();
}

}  // namespace ratiomon

#pragma once

#include "platform/contracts/keyboard.h"

namespace ratiomon {

// Looks at the keyboard once without waiting, for the walk's early stop.
class KeyPoll {
 public:
  static constexpr float kEscape = 27;

  explicit KeyPoll(Keyboard& keyboard) : keyboard_(keyboard) {}

  // -1 when no key was waiting, the character code of an ordinary key, or the second code of
  // an extended key. Consumes at most one key. A lone character 0 has no second code and raises
  // Failure(illegalFunctionCall).
  float poll();

 private:
  Keyboard& keyboard_;
};

}  // namespace ratiomon

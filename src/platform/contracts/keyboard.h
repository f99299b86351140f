#pragma once

#include <string>

namespace ratiomon {

// The operator's keyboard. readKey() takes at most one key out of the keyboard buffer and
// returns it as a key text: empty when no key is waiting, one character for a key with a
// character code, or the character 0 followed by a second code for a key without one.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual std::string readKey() = 0;
};

}  // namespace ratiomon

/*
 * Turns one keyboard read into a number, moving on to the second byte when the first is zero.
 */
#include "run/key_poll.h"

#include "runtime/failure.h"

namespace ratiomon {

float KeyPoll::poll() {
  float keyCode = -1;
  const std::string key = keyboard_.readKey();
  if (!key.empty()) {
    // Unsigned, so byte 200 gives 200, not -56.
    keyCode = static_cast<unsigned char>(key[0]);
  }
  if (keyCode == 0) {
    if (key.size() < 2) {
      throw Failure(FailureKind::illegalFunctionCall);
    }
    keyCode = static_cast<unsigned char>(key[1]);
  }
  return keyCode;
}

}  // namespace ratiomon

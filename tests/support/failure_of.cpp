/*
 * Turns the Failure an action throws into a return value; exceptions of other types pass through
 * to the caller.
 */
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace ratiomon::testing {

Failure failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure was raised";
  return Failure(FailureKind::illegalFunctionCall);
}

}  // namespace ratiomon::testing

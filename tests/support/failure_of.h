#pragma once

#include <functional>

#include "runtime/failure.h"

namespace ratiomon::testing {

// The Failure an action raises. When it raises none, the calling test fails and the answer is
// a Failure of a kind no file operation raises (illegalFunctionCall), so that no check on the
// kind can pass by chance.
Failure failureOf(const std::function<void()>& action);

}  // namespace ratiomon::testing

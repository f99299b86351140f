#include "platform/contracts/stop_signals.h"

namespace ratiomon {

// Ctrl+C and the console's close come to a handler the console session installs; there is no
// signal mask to hold them with.
void holdStopSignals() {}

}  // namespace ratiomon

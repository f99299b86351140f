#pragma once

namespace ratiomon {

// Holds the stop signals (SIGTERM, SIGINT, SIGHUP) back from the first thing in main until the
// operator session has its handlers in and lets them through: a stop that comes in the first
// moments of a run then waits for the handler instead of ending the process by the default
// action, and the run ends with status 0 and nothing written. Only the mask changes, so a
// signal the starter set to be ignored stays ignored. Nothing to do where stops do not come as
// signals.
void holdStopSignals();

}  // namespace ratiomon

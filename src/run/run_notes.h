#pragma once

#include <optional>

#include "platform/contracts/display.h"
#include "platform/contracts/host_conventions.h"
#include "run/checker_run.h"
#include "run/error_notes.h"

namespace ratiomon {

// What a finished run says on standard error beside its screen, prefixed "ratiomon: ": the
// cause of a trap that fired, where `causeAlways` (nobody sees the screen, as off a terminal or
// in the nightly's output) or the run refused to go on (CheckerRun::refusedForSafety); then
// every warning of the run, the
// screen's `clipped` window among them. Its status() is the run's status with the warnings.
ErrorNotes runNotes(const CheckerRun& run, const HostConventions& host, bool causeAlways,
                    const std::optional<Display::Window>& clipped);

}  // namespace ratiomon

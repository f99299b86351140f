#pragma once

namespace ratiomon {

// The kind of a run-log entry line.
enum class EntryKind { leech, unleech };

}  // namespace ratiomon

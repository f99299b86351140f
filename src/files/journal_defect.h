#pragma once

namespace ratiomon {

// Why the reading of a journal file stopped before its end.
enum class JournalDefect {
  none,
  truncated,    // it ends inside a journal, before that journal's end mark
  damaged,      // bytes that fail their checksum, or that are no part of a journal's form
  laterFormat,  // a journal written in a format later than this build reads
  notAJournal,  // it does not begin as a journal does
};

}  // namespace ratiomon

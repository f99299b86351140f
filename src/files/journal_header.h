#pragma once

#include <cstdint>
#include <string>

#include "files/leech_settings.h"
#include "platform/contracts/calendar_date.h"

namespace ratiomon {

// What a journal says of itself before its entries: who wrote it, when, over which user file
// and with which settings. A run's journal (RATIOMON.JNL) names the changes of one walk; an
// undo's (RATIOUND.JNL) the records one undo puts back, and the journal it undoes.
struct JournalHeader {
  // The format this build writes, and the latest it reads: a journal of a later format is
  // refused rather than guessed at.
  static constexpr std::uint16_t kFormat = 1;

  enum class Kind : std::uint8_t { run = 1, undo = 2 };

  std::uint16_t format = kFormat;
  Kind kind = Kind::run;
  CalendarDate written;    // the date and time the journal was begun
  LeechSettings settings;  // as RATIOMON.CFG gave them; the user file's path among them
  // The user file when the journal was begun: its length, and its number on its volume as the
  // system tells it (0 where it gives none). Neither decides anything: a file restored from a
  // copy, or one the board has grown, is judged record by record.
  std::int64_t userFileLength = 0;
  std::uint64_t fileVolume = 0;
  std::uint64_t fileIndexHigh = 0;
  std::uint64_t fileIndexLow = 0;
  // An undo's journal: the path of the journal it undoes, as it was given; empty for a run's.
  std::string undoneJournal;
};

}  // namespace ratiomon

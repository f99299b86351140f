#pragma once

#include "files/record_values.h"
#include "files/user_record.h"
#include "platform/contracts/screen_frame.h"
#include "report/noting_cache.h"
#include "report/text_screen.h"
#include "rules/run_totals.h"

namespace ratiomon {

// The full-screen status display of a run: a template of labels in bright white on blue, laid
// once, and over it the values of each record in yellow on red (where each stands is
// kStatusSlots). Colours are never reset and labels never redrawn. Owns the screen model it
// draws on.
//
// Most frames are never seen: a terminal shows about 30 a second, a non-terminal only the last.
// So a record whose frame nobody will see may be only noted (NotingCache says when that is
// exact); frame() and screen() draw the noted record first, so whatever reads the screen finds
// exactly what drawing every record would have made of it.
class StatusScreen {
 public:
  // Whether anybody looks at the frame this record makes before the next one is shown.
  enum class Frame { seen, unseen };

  void drawTemplate();

  // Shows one record's values and the counts so far; the password is shown as 21 asterisks.
  // With Frame::unseen the record may be only noted. Returns whether the screen was drawn now.
  // Raises the failures of RunTotals::leechPercent, with the screen as drawing leaves it: the
  // record's values up to the leech count drawn, also for an unseen record.
  bool showRecord(float recordNumber, bool updated, const UserRecord& record,
                  const RecordValues& values, const RunTotals& totals, Frame frame = Frame::seen);

  // The screen as drawing every record shown so far makes it.
  const ScreenFrame& frame();

  // The writer, for what the run writes over the status screen (its failure messages): it
  // writes onto the screen that drawing every record makes.
  TextScreen& screen();

 private:
  using Numbers = NotingCache::Numbers;

  // Draws the noted record, if there is one.
  void catchUp();
  void draw(const UserRecord& record, const Numbers& numbers);

  TextScreen screen_;
  NotingCache noting_;
};

}  // namespace ratiomon

#pragma once

#include "files/record_values.h"
#include "files/user_record.h"
#include "report/text_screen.h"
#include "rules/run_totals.h"

namespace ratiomon {

// The full-screen status display of a run: a template of labels in bright white on blue, laid
// once, and over it the values of each record in yellow on red. Colours are never reset and
// labels never redrawn.
class StatusScreen {
 public:
  explicit StatusScreen(TextScreen& screen) : screen_(screen) {}

  void drawTemplate();

  // Draws one record's values and the counts so far. The password is shown as 21 asterisks.
  void showRecord(float recordNumber, bool updated, const UserRecord& record,
                  const RecordValues& values, const RunTotals& totals);

 private:
  TextScreen& screen_;
};

}  // namespace ratiomon

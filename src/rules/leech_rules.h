#pragma once

#include "files/leech_settings.h"
#include "files/record_values.h"
#include "files/user_record.h"
#include "report/run_log.h"
#include "rules/run_totals.h"

namespace ratiomon {

// Judges one record: a leech (downloaded at least minDownloads, never uploaded, below the
// exempt level) is put down to leechLevel with the leech note; an uploader below the restore and
// exempt levels is raised to restoreLevel with a blank note. Each rule that fires writes its
// log entry, counts itself and marks the record for writing back. Keeps no state between
// records.
class LeechRules {
 public:
  // Changes values.security, values.expireSecurity, the statusNote field of the image and the
  // counters; returns true when the record must be written back. The levels themselves are
  // stored into the image by the caller, at write-back.
  static bool apply(UserRecord& record, RecordValues& values, const LeechSettings& settings,
                    RunTotals& totals, RunLog& log);
};

}  // namespace ratiomon

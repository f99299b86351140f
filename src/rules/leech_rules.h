#pragma once

#include <optional>

#include "files/leech_settings.h"
#include "files/owned_fields.h"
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
  // Which rule fires for a record, decided from its values and the settings alone. A leech
  // needs no upload and an unleech needs one, so at most one of them fires.
  enum class Verdict { none, leech, unleech };

  static Verdict judge(const RecordValues& values, const LeechSettings& settings);

  // Carries out `verdict`, judge()'s of `values`, the record's own: changes values.security,
  // values.expireSecurity, the statusNote field of the image and the counters; returns true
  // when the record must be written back. The levels themselves are stored into the image by
  // the caller, at write-back. The verdict is taken as given, so that a record judged once,
  // when it was read, is not judged again.
  static bool apply(Verdict verdict, UserRecord& record, RecordValues& values,
                    const LeechSettings& settings, RunTotals& totals, RunLog& log);

  // The three owned fields that a record the verdict changes is written back with: what
  // apply() and the write-back make of it, worked out ahead, with nothing logged, counted or
  // changed. Nothing when a level does not fit its 16-bit field, so that the record's own
  // write-back raises the overflow when its turn comes.
  static std::optional<OwnedFields> changedFields(const UserRecord& record, Verdict verdict,
                                                  const LeechSettings& settings);
};

}  // namespace ratiomon

/*
 * Puts one record through the leech test and then the restore test, changing the values already
 * taken out of it and touching the image only for the status note. The log entry is written before
 * the values change, so it still shows the old security level beside the new one.
 */
#include "rules/leech_rules.h"

#include "runtime/arithmetic.h"

namespace ratiomon {

namespace {

float plusOne(float counter) {
  return toSingle(static_cast<double>(counter) + 1.0);
}

}  // namespace

bool LeechRules::apply(UserRecord& record, RecordValues& values, const LeechSettings& settings,
                       RunTotals& totals, RunLog& log) {
  bool updated = false;

  // With a threshold of 0, a user with no downloads and no uploads already qualifies; a negative
  // one makes the first test fail for every record.
  const bool leech = settings.minDownloads >= 0 && values.downloads >= settings.minDownloads &&
                     values.uploads == 0 && values.security < settings.exemptLevel;
  if (leech) {
    log.writeEntry(EntryKind::leech, record.fieldBytes(RecordField::username), values.security,
                   settings.leechLevel, values.downloads, values.uploads);
    record.storeText(RecordField::statusNote, settings.leechNote);
    // Must come before the assignment below makes both levels equal. At a leech level of 10, a
    // record at 20 counts as new, one already at 10 does not.
    if (values.security > settings.leechLevel) {
      totals.newLeechCount = plusOne(totals.newLeechCount);
    }
    values.security = settings.leechLevel;
    values.expireSecurity = settings.leechLevel;
    updated = true;
    totals.leechCount = plusOne(totals.leechCount);
  }

  // Judged on the values the leech branch left; it needs no upload and this needs one, so a
  // record never takes both branches.
  const bool unleech = values.uploads > 0 && values.security < settings.restoreLevel &&
                       values.security < settings.exemptLevel;
  if (unleech) {
    log.writeEntry(EntryKind::unleech, record.fieldBytes(RecordField::username), values.security,
                   settings.restoreLevel, values.downloads, values.uploads);
    record.storeText(RecordField::statusNote, " ");
    values.security = settings.restoreLevel;
    values.expireSecurity = settings.leechLevel;
    updated = true;
    totals.unleechCount = plusOne(totals.unleechCount);
  }

  return updated;
}

}  // namespace ratiomon

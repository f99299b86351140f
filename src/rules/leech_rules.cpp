/*
 * Turns a record's download and upload counts into a change of its security level. A verdict from
 * judge() goes to apply(), which carries it out on the record, its values and the run's counters,
 * or to changedFields(), which builds the same field changes on a copy. Both must give the same
 * note and levels for a verdict, so a change to one belongs in the other.
 */
#include "rules/leech_rules.h"

#include "runtime/arithmetic.h"

namespace ratiomon {

namespace {

float plusOne(float counter) {
  return toSingle(static_cast<double>(counter) + 1.0);
}

}  // namespace

LeechRules::Verdict LeechRules::judge(const RecordValues& values, const LeechSettings& settings) {
  // A negative minDownloads turns this rule off; at 0, even a record with no downloads qualifies.
  const bool leech = settings.minDownloads >= 0 && values.downloads >= settings.minDownloads &&
                     values.uploads == 0 && values.security < settings.exemptLevel;
  if (leech) {
    return Verdict::leech;
  }
  // Judged on the values the leech branch left, which are the record's own when it did not
  // fire.
  const bool unleech = values.uploads > 0 && values.security < settings.restoreLevel &&
                       values.security < settings.exemptLevel;
  return unleech ? Verdict::unleech : Verdict::none;
}

bool LeechRules::apply(Verdict verdict, UserRecord& record, RecordValues& values,
                       const LeechSettings& settings, RunTotals& totals, RunLog& log) {
  switch (verdict) {
    case Verdict::leech:
      // Logged before the assignments below, while values.security still holds the old level.
      log.writeEntry(EntryKind::leech, record.fieldBytes(RecordField::username), values.security,
                     settings.leechLevel, values.downloads, values.uploads);
      record.storeText(RecordField::statusNote, settings.leechNote);
      // Compared before the level is overwritten: with leechLevel 10, a record at 20 raises both
      // counters, one already at 10 only leechCount.
      if (values.security > settings.leechLevel) {
        totals.newLeechCount = plusOne(totals.newLeechCount);
      }
      values.security = settings.leechLevel;
      values.expireSecurity = settings.leechLevel;
      totals.leechCount = plusOne(totals.leechCount);
      return true;
    case Verdict::unleech:
      log.writeEntry(EntryKind::unleech, record.fieldBytes(RecordField::username), values.security,
                     settings.restoreLevel, values.downloads, values.uploads);
      record.storeText(RecordField::statusNote, " ");
      values.security = settings.restoreLevel;
      // Takes leechLevel, not restoreLevel, as in the leech case.
      values.expireSecurity = settings.leechLevel;
      totals.unleechCount = plusOne(totals.unleechCount);
      return true;
    case Verdict::none:
      break;
  }
  return false;
}

std::optional<OwnedFields> LeechRules::changedFields(const UserRecord& record, Verdict verdict,
                                                     const LeechSettings& settings) {
  const float security = verdict == Verdict::leech ? settings.leechLevel : settings.restoreLevel;
  // leechLevel is checked for an unleech too, since expireSecurity receives it either way.
  if (verdict == Verdict::none || !fitsInt16(security) || !fitsInt16(settings.leechLevel)) {
    return std::nullopt;
  }
  UserRecord changed = record;
  changed.storeText(RecordField::statusNote, verdict == Verdict::leech ? settings.leechNote : " ");
  changed.storeInt16(RecordField::security, security);
  changed.storeInt16(RecordField::expireSecurity, settings.leechLevel);
  return OwnedFields::of(changed.bytes());
}

}  // namespace ratiomon

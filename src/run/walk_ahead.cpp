#include "run/walk_ahead.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "rules/leech_rules.h"

namespace ratiomon {

bool WalkAhead::take(std::int32_t n) {
  if (!held_.empty()) {
    assert(held_.front().number == n);
    users_.record().bytes() = held_.front().bytes;
    held_.pop_front();
    return true;
  }
  if (deferred_ && deferredAt_ == n) {
    const Failure failure = *deferred_;
    deferred_.reset();
    throw failure;
  }
  users_.readRecord(n);
  if (users_.endOfFile()) {
    return false;
  }
  if (JournalEntry entry; judge(n, entry) == Judged::changed) {
    readAhead(n, entry);
    // The image holds the last record read ahead now; record n goes back into it.
    users_.record().bytes() = held_.front().bytes;
    held_.pop_front();
  }
  return true;
}

WalkAhead::Judged WalkAhead::judge(std::int32_t n, JournalEntry& entry) const {
  const UserRecord& record = users_.record();
  const LeechRules::Verdict verdict = LeechRules::judge(record.decode(), settings_);
  if (verdict == LeechRules::Verdict::none) {
    return Judged::unchanged;
  }
  const std::optional<OwnedFields> after = LeechRules::changedFields(record, verdict, settings_);
  if (!after) {
    return Judged::notAhead;
  }
  entry.recordNumber = n;
  std::copy_n(record.bytes().begin(), entry.name.size(), entry.name.begin());
  entry.before = OwnedFields::of(record.bytes());
  entry.after = *after;
  return Judged::changed;
}

void WalkAhead::readAhead(std::int32_t n, const JournalEntry& entry) {
  std::vector<JournalEntry> changes{entry};
  held_.push_back({n, users_.record().bytes()});
  for (std::int32_t m = n + 1; held_.size() < kRecords && changes.size() < kChanges; ++m) {
    // A failure here is the turn of record m's to raise: the records before it are walked
    // first, as they would have been had nothing been read ahead.
    try {
      users_.readRecord(m);
    } catch (const Failure& failure) {
      deferred_ = failure;
      deferredAt_ = m;
      break;
    }
    if (users_.endOfFile()) {
      break;
    }
    JournalEntry change;
    const Judged judged = judge(m, change);
    if (judged == Judged::notAhead) {
      break;
    }
    if (judged == Judged::changed) {
      changes.push_back(change);
    }
    held_.push_back({m, users_.record().bytes()});
  }
  step_ = RunStep::writeJournal;
  for (const JournalEntry& change : changes) {
    journal_.add(change);
  }
  step_ = RunStep::syncJournal;
  journal_.sync();
  if (!logSynced_) {
    step_ = RunStep::syncLog;
    log_.sync();
    logSynced_ = true;
  }
  step_ = RunStep::readRecord;
}

}  // namespace ratiomon

#include "run/walk_ahead.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "rules/leech_rules.h"

namespace ratiomon {

bool WalkAhead::take(std::int32_t n, Judgement& judgement) {
  if (next_ < held_.size()) {
    assert(held_[next_].number == n);
    release(judgement);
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
  judge(judgement);
  if (judgement.verdict == LeechRules::Verdict::none) {
    return true;
  }
  if (JournalEntry entry; named(n, judgement, entry)) {
    readAhead(n, judgement, entry);
    // The image holds the last record read ahead now; record n goes back into it.
    release(judgement);
  }
  return true;
}

void WalkAhead::judge(Judgement& judgement) const {
  judgement.values = users_.record().decode();
  judgement.verdict = LeechRules::judge(judgement.values, settings_);
}

bool WalkAhead::named(std::int32_t n, const Judgement& judgement, JournalEntry& entry) const {
  const UserRecord& record = users_.record();
  const std::optional<OwnedFields> after =
      LeechRules::changedFields(record, judgement.verdict, settings_);
  if (!after) {
    return false;
  }
  entry.recordNumber = n;
  std::copy_n(record.bytes().begin(), entry.name.size(), entry.name.begin());
  entry.before = OwnedFields::of(record.bytes());
  entry.after = *after;
  return true;
}

void WalkAhead::release(Judgement& judgement) {
  const Held& first = held_[next_++];
  users_.record().bytes() = first.bytes;
  judgement = first.judgement;
}

void WalkAhead::readAhead(std::int32_t n, const Judgement& judgement, const JournalEntry& entry) {
  std::vector<JournalEntry> changes{entry};
  changes.reserve(kChanges);
  held_.clear();
  next_ = 0;
  held_.reserve(kRecords);
  held_.push_back({n, users_.record().bytes(), judgement});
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
    held_.push_back({m, users_.record().bytes(), {}});
    Judgement& judged = held_.back().judgement;
    judge(judged);
    if (judged.verdict == LeechRules::Verdict::none) {
      continue;
    }
    // A change that cannot be named ends the batch with its record held and no entry: its
    // write-back raises the overflow at its turn, before anything of it is written.
    JournalEntry change;
    if (!named(m, judged, change)) {
      break;
    }
    changes.push_back(change);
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

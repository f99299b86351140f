#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "files/journal_file.h"
#include "files/leech_settings.h"
#include "files/user_file.h"
#include "report/run_log.h"
#include "rules/leech_rules.h"
#include "runtime/failure.h"
#include "runtime/run_step.h"

namespace ratiomon {

// The walk's records, each put into the user file's image when its turn comes, and the journal
// kept ahead of their changes. A record no rule changes is read at its turn, as ever. When one
// that a rule changes comes up, the records from it on are read and judged ahead, with nothing
// logged, written or shown, until kChanges of them change, kRecords are held, or the file ends;
// their entries go into the journal with one sync, and only then does the walk take them, one
// by one, as it takes any other. So no change reaches the user file before the entry that names
// it is durable, and a night of changes costs one journal sync for every kChanges of them, or
// for every kRecords records read ahead where changes are fewer.
//
// Each record is judged once, when it is read: at its turn, or ahead of it. That judgement is the
// one its turn carries out, so the rules are asked once per record, and a record held ahead is
// carried out exactly as it was named in the journal.
//
// A record's change is named ahead only where all its turn needs is known: a record whose
// change would not fit its fields (a level out of range) ends the batch, held with its
// judgement and no entry, and its turn meets the overflow at its write-back as it would have
// without the batch; a record whose read fails ends the batch before it, and its turn raises
// that failure. A record read ahead and then never reached (Escape, a stop, a failure before
// it) keeps its entry in the journal, as an intent that was not carried out.
class WalkAhead {
 public:
  static constexpr std::size_t kChanges = 256;
  static constexpr std::size_t kRecords = 4096;

  // `step` is set to the step under way, for the failure report and the diagnosis.
  WalkAhead(UserFile& users, JournalFile& journal, RunLog& log, const LeechSettings& settings,
            RunStep& step)
      : users_(users), journal_(journal), log_(log), settings_(settings), step_(step) {}

  // What the walk carries out for a record: its values as read, and the rule that fires.
  struct Judgement {
    RecordValues values;
    LeechRules::Verdict verdict = LeechRules::Verdict::none;
  };

  // Puts record n, the walk's next, into the user file's image and its judgement into
  // `judgement`. Returns false at the end of the file, where the record lies wholly or partly
  // beyond it. Before the first change of the run the log, emptied by its opening, is made
  // durable too, so that no change made tonight can stand beside last night's log.
  bool take(std::int32_t n, Judgement& judgement);

  // Counts a change of the record last taken as made: written back whole.
  void carriedOut() { ++carriedOut_; }

  // How many of the journal's entries were carried out, from its first.
  std::uint32_t carriedOutCount() const { return carriedOut_; }

 private:
  struct Held {
    std::int32_t number;
    UserRecord::Bytes bytes;
    Judgement judgement;
  };

  // Judges the image, the record just read, into `judgement`.
  void judge(Judgement& judgement) const;

  // Names the change `judgement`, a rule that fires, makes of the image, record n, in `entry`.
  // False where it cannot be named ahead: a level its fields cannot hold.
  bool named(std::int32_t n, const Judgement& judgement, JournalEntry& entry) const;

  // Holds record n, the image, whose change `entry` names, and reads and judges the records
  // after it into held_; then writes and syncs the journal's entries for them.
  void readAhead(std::int32_t n, const Judgement& judgement, const JournalEntry& entry);

  // Puts the first record held back into the image, and its judgement into `judgement`.
  void release(Judgement& judgement);

  UserFile& users_;
  JournalFile& journal_;
  RunLog& log_;
  const LeechSettings& settings_;
  RunStep& step_;
  // The records of the batch, taken from next_ on. A batch is read only once the one before it
  // is all taken, so this is filled from empty each time and its room, made once, is kept.
  std::vector<Held> held_;
  std::size_t next_ = 0;
  // The failure met while reading ahead, and the record whose turn raises it.
  std::optional<Failure> deferred_;
  std::int32_t deferredAt_ = 0;
  bool logSynced_ = false;
  std::uint32_t carriedOut_ = 0;
};

}  // namespace ratiomon

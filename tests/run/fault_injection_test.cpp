// Every file operation of a run made to fail in turn: whatever fails and whenever, the run
// ends with status 1 (0 when nothing failed after all), shows the right message, hands the terminal
// back, and leaves every record of the user file either exactly as it was or exactly as a complete
// run leaves it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "files/record_layout.h"
#include "run/checker_run.h"
#include "runtime/exit_status.h"
#include "runtime/failure.h"
#include "runtime/trap_messages.h"
#include "support/board_builder.h"
#include "support/board_check.h"
#include "support/faulty_file_system.h"
#include "support/run_harness.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::BoardCheck;
using testing::FaultyFileSystem;
using testing::RunHarness;
using Fault = FaultyFileSystem::Fault;
using Operation = FaultyFileSystem::Operation;

const std::string kUsers = "USERS.DAT";
const std::string kOlderLog = "an older log\r\n";

// Leeches, an unleech, records no rule touches and a tail that is never walked, so that
// changed and unchanged records alternate.
std::string board() {
  const BoardBuilder::User users[] = {
      {"SYSOP", 255, 500, 90},   {"NIGHT OWL", 30, 15, 0},   {"GREEN FROG", 10, 3, 2},
      {"OLD MILLER", 10, 40, 0}, {"LATE BLOOMER", 25, 2, 0}, {"BIG TAKER", 40, 300, 0},
  };
  return BoardBuilder::board(users, 7) + std::string(585, '\x5A');
}

// What one run left behind.
struct Result {
  int status = -1;
  std::vector<FaultyFileSystem::Call> calls;
  std::vector<FaultyFileSystem::Call> failures;
  std::string users;
  std::optional<std::string> log;
  std::string screenRow1;
  ScreenFrame frame;
  int shown = 0;  // frames updated or flushed
  int releases = 0;
  int shownAfterRelease = 0;
  std::string console;
  // For each poll of the keyboard, how many calls had been made by then.
  std::vector<std::size_t> callsAtPoll;
};

// With `stopInstead`, the fault's call raises the run's stop request instead of failing. With
// `escapeAtPoll` n, Escape is the key the n-th poll of the keyboard finds. With `stopAt` k, the
// k-th call raises the stop request and goes on, whatever the fault does.
Result runWith(const Fault& fault, bool stopInstead = false, int escapeAtPoll = 0,
               long stopAt = 0) {
  RunHarness harness;
  if (escapeAtPoll > 0) {
    harness.keyboard.keys.assign(static_cast<std::size_t>(escapeAtPoll - 1), "");
    harness.keyboard.keys.push_back("\x1b");
  }
  harness.files.put("RATIOMON.CFG", BoardBuilder::config(kUsers, "UPLOAD TO RAISE YOUR ACCESS",
                                                         "10", "10", "20", "50"));
  harness.files.put(kUsers, board());
  harness.files.put("RATIOMON.LOG", kOlderLog);
  Fault faultOrStop = fault;
  if (stopInstead) {
    faultOrStop.instead = [&harness] { harness.stop.stop = true; };
  }
  FaultyFileSystem files(harness.files, faultOrStop);
  Fault stop;
  stop.at = stopAt;
  stop.instead = [&harness] { harness.stop.stop = true; };
  // Passes every call on, so the two count the same calls.
  FaultyFileSystem stopping(files, stop);
  Result result;
  harness.keyboard.onPoll = [&result, &files] {
    result.callsAtPoll.push_back(files.calls().size());
  };
  result.status = harness.run(stopping);
  result.calls = files.calls();
  result.failures = files.failures();
  result.users = harness.files.get(kUsers);
  if (harness.files.exists("RATIOMON.LOG")) {
    result.log = harness.files.get("RATIOMON.LOG");
  }
  result.screenRow1 = harness.screenRow(1);
  result.screenRow1.erase(result.screenRow1.find_last_not_of(' ') + 1);
  result.frame = harness.display.last;
  result.shown = harness.display.updates + harness.display.flushes;
  result.releases = harness.display.releases;
  result.shownAfterRelease = harness.display.shownAfterRelease;
  result.console = harness.console.written;
  return result;
}

const Result& cleanRun() {
  static const Result clean = runWith(Fault{});
  return clean;
}

std::string describe(const Fault& fault, const Result& result) {
  std::string text =
      "fault at call " + std::to_string(fault.at) + " (" + std::string(failureText(fault.kind)) +
      (fault.persistent ? ", persistent" : "") +
      (fault.shortWriteBytes > 0 ? ", short write of " + std::to_string(fault.shortWriteBytes)
                                 : "") +
      ")";
  if (!result.failures.empty()) {
    const auto& first = result.failures.front();
    text += ": " + std::string(FaultyFileSystem::name(first.operation)) + " of " + first.path;
    if (first.offset >= 0) {
      text += " at " + std::to_string(first.offset);
    }
  }
  return text;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Everything a faulted run must leave, whatever the fault. Returns whether the run reached
// the fault at all.
bool checkRun(const Fault& fault, const Result& result) {
  SCOPED_TRACE(describe(fault, result));
  const Result& clean = cleanRun();
  EXPECT_EQ(result.status, result.failures.empty() ? ExitStatus::kGood : ExitStatus::kFailed);
  EXPECT_GE(result.releases, 1) << "the terminal is handed back";
  EXPECT_EQ(result.shownAfterRelease, 0) << "nothing is shown once it was handed back";

  if (result.failures.empty()) {
    EXPECT_EQ(result.users, clean.users);
    EXPECT_EQ(result.log, clean.log);
    EXPECT_TRUE(result.frame.cells == clean.frame.cells);
    EXPECT_EQ(result.frame.cursorRow, clean.frame.cursorRow);
    EXPECT_EQ(result.console, "");
    return false;
  }

  const auto& first = result.failures.front();
  const bool configOpen = first.operation == Operation::openInput && first.path == "RATIOMON.CFG";
  EXPECT_EQ(result.screenRow1, configOpen ? kConfigMissingMessage : kRunFailedMessage);

  // A failure after the trap fired ends the run with the report on the console; the only one
  // is the first retry of the finishing path, so its kind is the fault's.
  if (result.failures.size() >= 2) {
    const std::string kind(fault.shortWriteBytes > 0 &&
                                   result.failures[1].operation == Operation::writeAt
                               ? failureText(FailureKind::diskFull)
                               : failureText(fault.kind));
    const std::string head = "\n" + kind + " in line No line number in module RATIOMON at address ";
    EXPECT_EQ(result.console.substr(0, head.size()), head) << result.console;
    const std::string location =
        result.console.substr(std::min(head.size(), result.console.size()));
    EXPECT_EQ(location.size(), 10u) << result.console;
    for (std::size_t i = 0; i < 9 && i < location.size(); ++i) {
      EXPECT_TRUE(i == 4 ? location[i] == ':' : isHexDigit(location[i])) << location;
    }
    EXPECT_EQ(location.back(), '\n');
  } else {
    EXPECT_EQ(result.console, "");
  }

  // A short write may leave its own record torn: the design writes each record with one call
  // and cannot stop a full disk from taking only part of it. That record, and only that one,
  // may mix old and new bytes; the check still holds it to owned bytes only.
  std::size_t torn = 0;
  if (fault.shortWriteBytes > 0 && first.operation == Operation::writeAt) {
    torn = static_cast<std::size_t>(first.offset) / RecordLength + 1;
  }
  const BoardCheck::Outcome outcome = BoardCheck::check(board(), clean.users, result.users, torn);
  EXPECT_EQ(outcome.problem, "");

  // The log is replaced only by a run that got as far as creating it, and once created it
  // gets its summary all the same unless the report ended the run.
  const auto isLogCreation = [](const FaultyFileSystem::Call& call) {
    return call.operation == Operation::createOutput && call.path == "RATIOMON.LOG";
  };
  bool created = std::any_of(result.calls.begin(), result.calls.end(), isLogCreation);
  created = created && !isLogCreation(first);
  if (!created) {
    EXPECT_EQ(result.log, kOlderLog);
  } else if (result.failures.size() == 1) {
    const std::string log = result.log.value_or("");
    EXPECT_NE(log.rfind("TOTAL # OF UNLEECHES -----> "), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with(" \r\n")) << log;
  }
  return true;
}

TEST(FaultInjectionTest, TheCleanRunChangesRecordsAndMakesEveryKindOfCall) {
  const Result& clean = cleanRun();
  ASSERT_EQ(clean.status, 0);
  EXPECT_EQ(BoardCheck::check(board(), clean.users, clean.users).changedRecords, 4);
  for (Operation operation :
       {Operation::openInput, Operation::createOutput, Operation::openShared, Operation::readByte,
        Operation::readAt, Operation::writeAt, Operation::length, Operation::sync,
        Operation::closeShared, Operation::writeOutput, Operation::syncOutput,
        Operation::closeOutput}) {
    bool made = false;
    for (const auto& call : clean.calls) {
      made = made || call.operation == operation;
    }
    EXPECT_TRUE(made) << FaultyFileSystem::name(operation);
  }
}

// Each k from the first call on, until a run no longer reaches k: once failing only that call,
// once failing it and every call after it, as a disk that stays full does.
TEST(FaultInjectionTest, AFailureAtAnyCallLosesNothing) {
  struct Case {
    FailureKind kind;
    bool persistent;
  };
  for (const Case& c :
       {Case{FailureKind::pathFileAccess, false}, Case{FailureKind::diskFull, true}}) {
    int reports = 0;
    long k = 1;
    for (;; ++k) {
      const Fault fault{k, c.kind, c.persistent};
      const Result result = runWith(fault);
      if (!checkRun(fault, result)) {
        break;
      }
      reports += result.failures.size() >= 2 ? 1 : 0;
      ASSERT_LT(k, 10000) << "the run never completes";
    }
    EXPECT_EQ(k, static_cast<long>(cleanRun().calls.size()) + 1)
        << "every call of a clean run was made to fail";
    EXPECT_EQ(reports > 0, c.persistent) << "failures after the trap lead to the report";
  }
}

// A stop request (SIGINT, SIGTERM, SIGHUP) arriving at any call, each with the one outcome its
// moment has. Up to and while the user file opens it ends the run with every file as it was
// and nothing shown, not even a trap message, and at the configuration the user file is not
// even opened; while the log is created, or the users are counted, the log gets its summary and
// no record is read; later it ends the walk as Escape does after the record in progress.
TEST(FaultInjectionTest, AStopAtAnyCallEndsTheRunAsAsked) {
  const auto& calls = cleanRun().calls;
  const auto at = [&calls](Operation operation) {
    return static_cast<std::size_t>(
        std::find_if(calls.begin(), calls.end(),
                     [operation](const auto& call) { return call.operation == operation; }) -
        calls.begin());
  };
  const std::size_t userFileOpen = at(Operation::openShared);
  const std::size_t logCreate = at(Operation::createOutput);
  ASSERT_LT(userFileOpen, logCreate);
  ASSERT_LT(logCreate, calls.size());
  const auto made = [](const Result& result, Operation operation) {
    return std::any_of(result.calls.begin(), result.calls.end(),
                       [operation](const auto& call) { return call.operation == operation; });
  };
  bool walking = false;  // whether the clean run had read a record by this call, this one included
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE("a stop at call " + std::to_string(i + 1) + ", " +
                 std::string(FaultyFileSystem::name(calls[i].operation)) + " of " + calls[i].path);
    walking = walking || calls[i].operation == Operation::readAt;
    // The record whose turn the clean run was in at this call: one after each poll made before
    // it. Records read ahead of their turn are read in an earlier record's.
    const auto& polls = cleanRun().callsAtPoll;
    const int inProgress =
        1 + static_cast<int>(std::count_if(polls.begin(), polls.end(),
                                           [i](std::size_t made) { return made <= i; }));
    Fault stop;
    stop.at = static_cast<long>(i) + 1;
    const Result result = runWith(stop, true);
    // What the run hands back, good at every moment; the program then ends by the stop itself.
    EXPECT_EQ(result.status, ExitStatus::kGood);
    EXPECT_EQ(result.console, "");
    EXPECT_NE(result.screenRow1, kConfigMissingMessage);
    EXPECT_NE(result.screenRow1, kRunFailedMessage);

    if (i < logCreate) {
      EXPECT_EQ(made(result, Operation::openShared), i >= userFileOpen)
          << "the user file is opened only when the stop came while it opened";
      EXPECT_FALSE(made(result, Operation::createOutput)) << "the log is not replaced";
      EXPECT_EQ(result.users, board());
      EXPECT_EQ(result.log, kOlderLog);
      EXPECT_EQ(result.shown + result.releases, 0) << "nothing shown";
      continue;
    }

    EXPECT_EQ(result.releases, 1) << "the terminal is handed back";
    if (!walking) {
      // The log was being created, the users counted or the journal begun: the walk does not
      // begin.
      EXPECT_FALSE(made(result, Operation::readAt)) << "no record is read";
      EXPECT_EQ(result.shown, 1) << "the template alone is shown";
      EXPECT_EQ(result.users, board());
      const std::string log = result.log.value_or("");
      EXPECT_EQ(log.find("OLDSEC"), std::string::npos) << log;
      EXPECT_NE(log.find("TOTAL # OF USERS ---------> 6.5 \r\n"), std::string::npos) << log;
      EXPECT_NE(log.find("TOTAL # OF LEECHES -------> 0 "), std::string::npos) << log;
      EXPECT_TRUE(log.ends_with(" \r\n")) << log;
      continue;
    }

    // Taken as Escape is after the record in progress; once the walk is past its last record,
    // the run ends as a clean one.
    const Result escaped = runWith(Fault{}, false, inProgress);
    EXPECT_EQ(result.users, escaped.users);
    EXPECT_EQ(result.log, escaped.log);
    EXPECT_TRUE(result.frame.cells == escaped.frame.cells);
    EXPECT_EQ(result.shown, escaped.shown);
  }
}

// A failure once the log is open is shown even with a stop pending: the stop asked only for the
// walk to end, so the trap message comes and the terminal is handed back. The stop comes while
// record 2 is read; each call the stopped run makes after that fails in turn. A read of a
// record after record 2, made ahead of its turn, is the one exception: its failure is that
// record's to raise at its turn, which the stopped walk never reaches.
TEST(FaultInjectionTest, AFailureAfterAStopOnceTheLogIsOpenIsShown) {
  const auto& calls = cleanRun().calls;
  long stopAt = 0;
  for (std::size_t i = 0, reads = 0; i < calls.size() && stopAt == 0; ++i) {
    reads += calls[i].operation == Operation::readAt ? 1 : 0;
    stopAt = reads == 2 ? static_cast<long>(i) + 1 : 0;
  }
  ASSERT_GT(stopAt, 0);
  const Result stopped = runWith(Fault{}, false, 0, stopAt);
  ASSERT_EQ(stopped.releases, 1);
  ASSERT_GT(stopped.calls.size(), static_cast<std::size_t>(stopAt));
  for (long k = stopAt + 1; k <= static_cast<long>(stopped.calls.size()); ++k) {
    const auto& call = stopped.calls[static_cast<std::size_t>(k - 1)];
    SCOPED_TRACE("a failure at call " + std::to_string(k) + ", " +
                 std::string(FaultyFileSystem::name(call.operation)) + " of " + call.path);
    const Result result = runWith(Fault{k, FailureKind::pathFileAccess}, false, 0, stopAt);
    ASSERT_EQ(result.failures.size(), 1u);
    if (call.operation == Operation::readAt && call.offset >= 2 * static_cast<int>(RecordLength)) {
      EXPECT_EQ(result.status, ExitStatus::kGood);
      EXPECT_EQ(result.users, stopped.users);
      EXPECT_EQ(result.log, stopped.log);
      EXPECT_NE(result.screenRow1, kRunFailedMessage);
      continue;
    }
    EXPECT_EQ(result.status, ExitStatus::kFailed);
    EXPECT_EQ(result.screenRow1, kRunFailedMessage);
    EXPECT_EQ(result.releases, 1) << "the terminal is handed back";
    EXPECT_EQ(result.shownAfterRelease, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(BoardCheck::check(board(), cleanRun().users, result.users).problem, "");
  }
}

// A full disk that takes only part of a record: at each record write, with prefixes that end
// before, inside and after the owned fields.
TEST(FaultInjectionTest, AShortRecordWriteTearsAtMostThatRecord) {
  int torn = 0;
  int writes = 0;
  const auto& calls = cleanRun().calls;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].operation != Operation::writeAt) {
      continue;
    }
    ++writes;
    for (std::size_t prefix : {1u, 48u, 973u, 1100u, 1169u}) {
      for (bool persistent : {false, true}) {
        Fault fault{static_cast<long>(i) + 1, FailureKind::diskFull, persistent, prefix};
        const Result result = runWith(fault);
        ASSERT_TRUE(checkRun(fault, result));
        torn += BoardCheck::check(board(), cleanRun().users, result.users,
                                  static_cast<std::size_t>(calls[i].offset) / RecordLength + 1)
                    .torn;
      }
    }
  }
  EXPECT_EQ(writes, 4);
  EXPECT_GT(torn, 0) << "some prefix must have stopped inside the owned fields";
}

// The clean run's syncs of the log, by their place among its calls: the walk's before the first
// record is written back, and the last, after the records were written back.
std::vector<std::size_t> logSyncs() {
  const auto& calls = cleanRun().calls;
  std::vector<std::size_t> syncs;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].operation == Operation::syncOutput && calls[i].path == "RATIOMON.LOG") {
      syncs.push_back(i);
    }
  }
  return syncs;
}

// The run with every sync of an output from the clean run's call `index` on failing, as on a
// file system that loses writes: the trap fires at the first, and the finishing path, gone
// through again, does not try the log's sync a second time, so no failure report stands in for
// the failure.
Result withSyncsFailingFrom(std::size_t index) {
  Fault fault{static_cast<long>(index) + 1, FailureKind::deviceIo, true};
  fault.only = Operation::syncOutput;
  Result result = runWith(fault);
  EXPECT_TRUE(checkRun(fault, result));
  EXPECT_EQ(result.failures.size(), 1u) << "the log's sync is tried once";
  EXPECT_EQ(result.console, "") << "the failure is shown, not a failure report";
  return result;
}

// The last sync of the log failing: the finishing path goes on to make the records written back
// durable and to close the files.
TEST(FaultInjectionTest, ALogWhoseSyncsKeepFailingIsTriedOnceAndTheUserFileIsSyncedStill) {
  const std::vector<std::size_t> syncs = logSyncs();
  ASSERT_EQ(syncs.size(), 2u);
  const Result result = withSyncsFailingFrom(syncs.back());
  std::vector<std::string> after;
  for (auto call = result.calls.begin() + static_cast<std::ptrdiff_t>(syncs.back()) + 1;
       call != result.calls.end(); ++call) {
    after.push_back(std::string(FaultyFileSystem::name(call->operation)) + " " + call->path);
  }
  const std::vector<std::string> expected = {
      "sync " + kUsers,           "closeShared " + kUsers,    "writeOutput RATIOMON.JNL",
      "closeOutput RATIOMON.JNL", "writeOutput RATIOMON.LOG", "closeOutput RATIOMON.LOG"};
  EXPECT_EQ(after, expected);
}

// The first sync of the log, the walk's, failing: the run writes nothing back.
TEST(FaultInjectionTest, ALogSyncThatFailsBeforeTheFirstWriteBackIsTriedOnceAndNothingIsWritten) {
  const auto& calls = cleanRun().calls;
  const std::vector<std::size_t> syncs = logSyncs();
  ASSERT_EQ(syncs.size(), 2u);
  const auto first = calls.begin() + static_cast<std::ptrdiff_t>(syncs.front());
  ASSERT_TRUE(std::none_of(calls.begin(), first, [](const FaultyFileSystem::Call& call) {
    return call.operation == Operation::writeAt;
  }));
  EXPECT_EQ(withSyncsFailingFrom(syncs.front()).users, board());
}

// Each kind of failure at the calls that matter most: the configuration's open, its first
// read, the user file's open, length, first read and first write, the log's open and its
// close, and the user file's close.
TEST(FaultInjectionTest, EveryKindOfFailureAtTheKeyCalls) {
  const auto& calls = cleanRun().calls;
  std::vector<long> keys;
  for (Operation operation :
       {Operation::openInput, Operation::readByte, Operation::openShared, Operation::length,
        Operation::readAt, Operation::writeAt, Operation::createOutput, Operation::closeOutput,
        Operation::closeShared, Operation::sync}) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].operation == operation) {
        keys.push_back(static_cast<long>(i) + 1);
        break;
      }
    }
  }
  ASSERT_EQ(keys.size(), 10u);
  for (int kind = 0; kind <= static_cast<int>(FailureKind::illegalFunctionCall); ++kind) {
    for (long k : keys) {
      for (bool persistent : {false, true}) {
        const Fault fault{k, static_cast<FailureKind>(kind), persistent};
        EXPECT_TRUE(checkRun(fault, runWith(fault)));
      }
    }
  }
}

}  // namespace
}  // namespace ratiomon

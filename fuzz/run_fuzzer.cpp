// A whole run in memory over an arbitrary configuration, user file and keys, with the display
// rendered through the terminal encoder into a strict terminal model. Whatever the input:
// the run returns 0, the terminal accepts every byte shown and ends up showing the model's
// screen, no file but the log changes, and the user file keeps its length and every byte of
// every record except security (47-48), expireSecurity (972-973) and statusNote (1069-1108).
// A display that does not want every frame makes the run skip drawing records; the run must
// then end with the same screen, user file and log as when every frame is drawn.
//
// Input, sections split at the first two "\xff\xfe":
//   byte 0, flags: bits 0-1 choose the configuration: 0 and 1 put the line "USERS.DAT" before
//     the configuration section so the walk is reached, 2 takes the section as it is, 3 does
//     too unless the section is empty, when there is no RATIOMON.CFG at all; bit 2 makes the
//     console interactive; bits 3-4: 2 fills the disk under the log, 3 refuses to open it;
//     bits 5-7 choose the terminal (4 to 7: 24x80, 20x60, 30x100, 1x1, in UTF-8; 0 to 3:
//     25x80 in the UTF-8, Latin-1, Latin-9 and ASCII glyph forms)
//   byte 1: the walk is asked to stop at that poll (0: never)
//   byte 2: the display repaints every that many frames (0: never)
//   byte 3: the bits, in turn, say whether the display wants a frame (0: every frame)
//   then the configuration section, the keys section and the user file (at most 64 whole
//   records and a tail). In the keys, 0x00 and the byte after it are one extended key, a 0x00
//   at the very end is the lone character 0, any other byte is a key of its own.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "files/record_layout.h"
#include "fuzz_check.h"
#include "platform/common/forwarding_file_system.h"
#include "run/checker_run.h"
#include "runtime/exit_status.h"
#include "support/memory_file_system.h"
#include "support/run_harness.h"
#include "terminal_model_display.h"

namespace {

using ratiomon::fuzzing::fuzzCheck;
using ratiomon::fuzzing::fuzzFail;
using ratiomon::testing::MemoryFileSystem;
using ratiomon::testing::RunHarness;

constexpr std::string_view kSeparator = "\xff\xfe";
constexpr std::string_view kConfig = "RATIOMON.CFG";
constexpr std::string_view kLog = "RATIOMON.LOG";
constexpr std::string_view kUsers = "USERS.DAT";
constexpr std::size_t kRecord = 1170;
constexpr std::size_t kLongestUserFile = 65 * kRecord - 1;

// The bytes of a record the run may change.
bool owned(std::size_t offsetInRecord) {
  return (offsetInRecord >= 47 && offsetInRecord <= 48) ||
         (offsetInRecord >= 972 && offsetInRecord <= 973) ||
         (offsetInRecord >= 1069 && offsetInRecord <= 1108);
}

// The next section and what is left behind it; the last section takes the rest.
std::string_view takeSection(std::string_view& rest) {
  const std::size_t at = rest.find(kSeparator);
  if (at == std::string_view::npos) {
    const std::string_view section = rest;
    rest = {};
    return section;
  }
  const std::string_view section = rest.substr(0, at);
  rest.remove_prefix(at + kSeparator.size());
  return section;
}

ratiomon::GlyphForm glyphForm(unsigned choice) {
  switch (choice) {
    case 1:
      return ratiomon::GlyphForm::latin1;
    case 2:
      return ratiomon::GlyphForm::latin9;
    case 3:
      return ratiomon::GlyphForm::ascii;
    default:
      return ratiomon::GlyphForm::utf8;
  }
}

ratiomon::TerminalSize terminalSize(unsigned choice) {
  switch (choice) {
    case 4:
      return {24, 80};
    case 5:
      return {20, 60};
    case 6:
      return {30, 100};
    case 7:
      return {1, 1};
    default:
      return {25, 80};
  }
}

// Asks the walk to stop at one poll of the keyboard.
class StopAtPoll final : public ratiomon::StopRequest {
 public:
  StopAtPoll(int poll, const RunHarness::ScriptedKeyboard& keyboard)
      : poll_(poll), keyboard_(keyboard) {}
  bool requested() override { return poll_ > 0 && keyboard_.polls >= poll_; }

 private:
  int poll_;
  const RunHarness::ScriptedKeyboard& keyboard_;
};

// Remembers which files the run opened for shared reading and writing: its user file.
class WatchedFileSystem final : public ratiomon::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::set<std::string> shared;

  std::unique_ptr<ratiomon::SharedFile> openShared(const std::string& path) override {
    shared.insert(path);
    return inner_.openShared(path);
  }
};

void checkUserFile(const std::string& path, const std::string& before, const std::string& after) {
  if (after.size() != before.size()) {
    fuzzFail("the run changed the length of the user file " + path + " from " +
             std::to_string(before.size()) + " to " + std::to_string(after.size()));
  }
  const std::size_t whole = before.size() / kRecord * kRecord;
  for (std::size_t at = 0; at < before.size(); ++at) {
    if (before[at] != after[at] && (at >= whole || !owned(at % kRecord))) {
      fuzzFail("the run changed byte " + std::to_string(at % kRecord) + " of record " +
               std::to_string(at / kRecord + 1) + " in " + path + ", outside the fields it owns");
    }
  }
}

struct Input {
  unsigned flags = 0;
  int stopAt = 0;
  int repaintEvery = 0;
  std::uint8_t wanted = 0;
  std::string_view config;
  std::string_view keys;
  std::string_view users;
};

// What a run left behind.
struct Outcome {
  std::string config;
  std::string userFile;
  bool hasLog = false;
  std::string log;
  ratiomon::ScreenFrame screen;
};

// One run over the input with the display wanting frames as `wanted` says, checked throughout.
Outcome runOnce(const Input& input, std::uint8_t wanted) {
  MemoryFileSystem files;
  const unsigned configForm = input.flags & 3u;
  if (configForm <= 1) {
    files.put(std::string(kConfig), std::string(kUsers) + "\r\n" + std::string(input.config));
  } else if (configForm == 2 || !input.config.empty()) {
    files.put(std::string(kConfig), std::string(input.config));
  }
  files.put(std::string(kUsers), std::string(input.users));
  switch ((input.flags >> 3) & 3u) {
    case 2:
      files.fillDisk(std::string(kLog));
      break;
    case 3:
      files.refuse(std::string(kLog));
      break;
    default:
      break;
  }
  std::map<std::string, std::string> before;
  for (std::string_view path : {kConfig, kUsers}) {
    if (files.exists(std::string(path))) {
      before[std::string(path)] = files.get(std::string(path));
    }
  }

  RunHarness::ScriptedKeyboard keyboard;
  for (std::size_t at = 0; at < input.keys.size(); ++at) {
    if (input.keys[at] == '\0' && at + 1 < input.keys.size()) {
      keyboard.keys.push_back(std::string(input.keys.substr(at, 2)));
      ++at;
    } else {
      keyboard.keys.push_back(std::string(1, input.keys[at]));
    }
  }
  RunHarness::RecordingConsole console;
  console.isInteractive = (input.flags & 4u) != 0;
  RunHarness::FixedClock clock;
  StopAtPoll stop(input.stopAt, keyboard);
  WatchedFileSystem watched(files);
  ratiomon::fuzzing::TerminalModelDisplay display(
      terminalSize(input.flags >> 5), input.repaintEvery, wanted, glyphForm(input.flags >> 5));

  ratiomon::RunPlatform platform{watched, display, keyboard, console, clock, stop};
  ratiomon::CheckerRun run(platform);
  const int status = run.run();
  fuzzCheck(
      status == (run.trapFired() ? ratiomon::ExitStatus::kFailed : ratiomon::ExitStatus::kGood),
      "the run's status does not say whether a trap fired");
  fuzzCheck(display.released(), "the run ended without handing the terminal back");

  for (const auto& [path, bytes] : before) {
    if (watched.shared.count(path) != 0) {
      checkUserFile(path, bytes, files.get(path));
    } else {
      fuzzCheck(files.get(path) == bytes, "the run changed " + path + ", not its user file");
    }
  }
  for (const std::string& path : watched.shared) {
    if (before.count(path) == 0 && path != kLog && files.exists(path)) {
      fuzzCheck(files.get(path).empty(), "the run wrote into the user file it created");
    }
  }

  Outcome outcome;
  outcome.config = files.exists(std::string(kConfig)) ? files.get(std::string(kConfig)) : "";
  outcome.userFile = files.get(std::string(kUsers));
  outcome.hasLog = files.exists(std::string(kLog));
  outcome.log = outcome.hasLog ? files.get(std::string(kLog)) : std::string();
  outcome.screen = display.lastFrame();
  return outcome;
}

bool sameScreen(const ratiomon::ScreenFrame& a, const ratiomon::ScreenFrame& b) {
  return a.cells == b.cells && a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn &&
         a.bells == b.bells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  Input input;
  input.flags = data[0];
  input.stopAt = data[1];
  input.repaintEvery = data[2];
  input.wanted = data[3];
  std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  input.config = takeSection(rest);
  input.keys = takeSection(rest);
  input.users = rest.substr(0, kLongestUserFile);

  const Outcome outcome = runOnce(input, input.wanted);
  if (input.wanted != 0) {
    const Outcome everyFrame = runOnce(input, 0);
    fuzzCheck(sameScreen(outcome.screen, everyFrame.screen),
              "skipping frames left another screen than drawing every frame");
    fuzzCheck(outcome.userFile == everyFrame.userFile && outcome.config == everyFrame.config,
              "skipping frames changed what the run wrote into its files");
    fuzzCheck(outcome.hasLog == everyFrame.hasLog && outcome.log == everyFrame.log,
              "skipping frames changed the log");
  }
  return 0;
}

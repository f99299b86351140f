#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/contracts/screen_frame.h"
#include "run/checker_run.h"
#include "run/run_platform.h"
#include "support/memory_file_system.h"

namespace ratiomon::testing {

// A whole run in memory: files, keys, date and console are scripted, and what the run shows is
// recorded. Tests set the files up, call run(), then read files, screen and console.
class RunHarness {
 public:
  // Keys handed out one per poll, in order; an empty queue means no key is waiting. `onPoll`,
  // when set, is called at each poll, before the key is handed out.
  class ScriptedKeyboard final : public Keyboard {
   public:
    std::deque<std::string> keys;
    int polls = 0;
    std::function<void()> onPoll;
    std::string readKey() override {
      ++polls;
      if (onPoll) {
        onPoll();
      }
      if (keys.empty()) {
        return {};
      }
      std::string key = keys.front();
      keys.pop_front();
      return key;
    }
  };

  class RecordingDisplay final : public Display {
   public:
    int updates = 0;
    int flushes = 0;
    int releases = 0;
    // What wantsFrame() answers; by default every frame is wanted, so every record is drawn.
    bool wants = true;
    int shownAfterRelease = 0;  // updates and flushes once the terminal was handed back
    ScreenFrame last;
    bool wantsFrame() override { return wants; }
    void update(const ScreenFrame& frame) override {
      ++updates;
      shownAfterRelease += releases > 0 ? 1 : 0;
      last = frame;
    }
    void flush(const ScreenFrame& frame) override {
      ++flushes;
      shownAfterRelease += releases > 0 ? 1 : 0;
      last = frame;
    }
    void release(const ScreenFrame& frame) override {
      ++releases;
      last = frame;
    }
  };

  class FixedClock final : public Clock {
   public:
    CalendarDate date{7, 4, 1996};
    CalendarDate today() override { return date; }
    std::int64_t milliseconds() override { return 0; }
  };

  class RecordingConsole final : public Console {
   public:
    bool isInteractive = false;
    std::string written;
    int waits = 0;
    bool interactive() override { return isInteractive; }
    void write(std::string_view text) override { written += text; }
    void waitForKey() override { ++waits; }
  };

  class SettableStop final : public StopRequest {
   public:
    bool stop = false;
    bool requested() override { return stop; }
  };

  MemoryFileSystem files;
  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  RecordingConsole console;
  FixedClock clock;
  SettableStop stop;

  // Runs the checker once; returns its exit status.
  int run() { return run(files); }

  // The same over other files, such as a FaultyFileSystem wrapped around `files`.
  int run(FileSystem& through) {
    RunPlatform platform{through, display, keyboard, console, clock, stop};
    CheckerRun checker(platform);
    return checker.run();
  }

  // Row `row` of the last frame shown, as bytes.
  std::string screenRow(int row) const {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) {
      text += static_cast<char>(display.last.at(row, column).byte);
    }
    return text;
  }
};

}  // namespace ratiomon::testing

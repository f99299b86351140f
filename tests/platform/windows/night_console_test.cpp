// A night in this process under the console's control handler, with Ctrl-C or the closing of
// the console delivered at each call the night makes of its files and folders, on a thread of
// its own as Windows delivers them: the night is filed all the same, its line says the stop,
// and a closing console is held until the night is filed. These are the events a console under
// wine cannot deliver to a night at a chosen moment: it cannot cancel a wait on a FIFO, and a
// terminal's hang-up ends its programs with no close event.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "night/night_run.h"
#include "platform/common/forwarding_file_system.h"
#include "platform/contracts/host_conventions.h"
#include "platform/contracts/stop_session.h"
#include "platform/contracts/stop_signals.h"
#include "platform/contracts/system_clock.h"
#include "platform/windows/console_session.h"
#include "platform/windows/windows_file_system.h"
#include "support/stopped_night.h"
#include "support/temp_dir.h"

namespace ratiomon {
namespace {

using testing::TempDir;

const std::string kDemoConfig = TempDir::read(RATIOMON_SOURCE_DIR "/demo/RATIOMON.CFG");
const std::string kDemoUsers = TempDir::read(RATIOMON_SOURCE_DIR "/demo/USERS.DAT");

// The night's files and folders, with the control event delivered at the `at`-th call of all
// the night makes of them: Ctrl-C returns once it has raised the stop; a close stays in the
// handler until the night's stop session has ended, and notes what NIGHTS.TXT holds when it
// returns, as Windows would end the process then.
class EventAtCall final : public ForwardingFileSystem, public FolderChanges {
 public:
  EventAtCall(WindowsFileSystem& files, DWORD event, int at, const StopFlag& stop)
      : ForwardingFileSystem(files), folders_(files), event_(event), at_(at), stop_(stop) {}
  ~EventAtCall() override {
    if (handler_.joinable()) {
      handler_.join();
    }
  }
  EventAtCall(const EventAtCall&) = delete;
  EventAtCall& operator=(const EventAtCall&) = delete;

  bool delivered() const { return calls_ >= at_; }
  // Once the handler has returned: NIGHTS.TXT as it stood then.
  std::string nightsWhenTheHandlerReturned() {
    if (handler_.joinable()) {
      handler_.join();
    }
    return nightsAtReturn_;
  }

  std::unique_ptr<InputFile> openInput(const std::string& path) override {
    call();
    return inner_.openInput(path);
  }
  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    call();
    return inner_.createNew(path);
  }
  std::unique_ptr<LogFile> openLog(const std::string& path) override {
    call();
    return inner_.openLog(path);
  }
  std::unique_ptr<OutputFile> openAppend(const std::string& path) override {
    call();
    return inner_.openAppend(path);
  }
  std::unique_ptr<LogFile> inspectLog(const std::string& path) override {
    call();
    return inner_.inspectLog(path);
  }
  std::unique_ptr<SharedFile> openShared(const std::string& path) override {
    call();
    return inner_.openShared(path);
  }
  std::unique_ptr<SharedFile> openReadOnly(const std::string& path) override {
    call();
    return inner_.openReadOnly(path);
  }
  void makeFolder(const std::string& path) override {
    call();
    folders_.makeFolder(path);
  }
  void replace(const std::string& from, const std::string& to) override {
    call();
    folders_.replace(from, to);
  }
  void remove(const std::string& path) override {
    call();
    folders_.remove(path);
  }

 private:
  void call() {
    if (++calls_ != at_) {
      return;
    }
    handler_ = std::thread([this] {
      EXPECT_TRUE(ConsoleSession::onControl(event_));
      nightsAtReturn_ = TempDir::exists("logs/NIGHTS.TXT") ? TempDir::read("logs/NIGHTS.TXT") : "";
    });
    // The event has landed once the stop is raised; the night goes on from there.
    while (!stop_.raised()) {
      std::this_thread::yield();
    }
    if (event_ != CTRL_CLOSE_EVENT) {
      handler_.join();
    }
  }

  FolderChanges& folders_;
  DWORD event_;
  int at_;
  const StopFlag& stop_;
  int calls_ = 0;
  std::thread handler_;
  std::string nightsAtReturn_;
};

// The board of a night that goes through every kind of call: a copy to keep, a killed run's
// log to keep, a log and an output to file.
void layBoard(const TempDir& dir) {
  TempDir::write(dir.file("RATIOMON.CFG"), kDemoConfig);
  TempDir::write(dir.file("USERS.DAT"), kDemoUsers);
  TempDir::write(dir.file("RATIOMON.LOG"),
                 "RATIOMON.LOG - KEST LEECH CHECKER LOG FILE - RUN DATE: 01-02-2027\r\n" +
                     std::string(65, '-') + "\r\n\r\n" +
                     "A KILLED NIGHT'S     LEECH OLDSEC: 20 NEWSEC: 10 #DL: 30 #UL: 0 \r\n");
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find("\r\n", from);
    lines.push_back(text.substr(from, end - from));
    from = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

TEST(NightConsoleTest, CtrlCOrAClosingConsoleAtEveryCallIsFiledAsAStop) {
  const int stopped = static_cast<int>(STATUS_CONTROL_C_EXIT);
  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_CLOSE_EVENT}}) {
    int lateStops = 0;
    int at = 1;
    for (bool delivered = true; delivered; ++at) {
      SCOPED_TRACE("event " + std::to_string(event) + " at call " + std::to_string(at));
      TempDir dir;
      layBoard(dir);
      char started[MAX_PATH];
      ASSERT_NE(::GetCurrentDirectoryA(MAX_PATH, started), 0u);
      ASSERT_TRUE(::SetCurrentDirectoryA(dir.path().c_str()));
      StopFlag stop;
      int status = 0;
      bool nightStopped = false;
      std::string nightsAtReturn;
      {
        WindowsFileSystem files(stop);
        EventAtCall calls(files, event, at, stop);
        SystemClock clock;
        NightPlatform platform{calls, calls, clock, stop, HostConventions::windows()};
        {
          // As the program holds it: the handler is in place until the night is filed.
          StopSession session(stop);
          NightRun night(platform, dir.path(), true);
          status = night.run();
          nightStopped = night.stopped();
        }
        delivered = calls.delivered();
        nightsAtReturn = calls.nightsWhenTheHandlerReturned();
      }
      ASSERT_TRUE(::SetCurrentDirectoryA(started));
      if (!delivered) {
        EXPECT_EQ(status, 3) << "a night that no event reached";
        break;
      }
      const std::vector<std::string> nights = linesOf(TempDir::read(dir.file("logs/NIGHTS.TXT")));
      ASSERT_EQ(nights.size(), 1u);
      if (nightStopped) {
        EXPECT_EQ(status, stopped);
        EXPECT_NE(nights[0].find("status " + std::to_string(stopped) +
                                 " (stopped by Ctrl-C or a closed window)"),
                  std::string::npos)
            << nights[0];
      } else {
        // Only a stop that comes once the line is made finds the night over.
        ++lateStops;
        EXPECT_EQ(status, 3);
        EXPECT_NE(nights[0].find(": status 3 (a warning): "), std::string::npos) << nights[0];
      }
      if (event == CTRL_CLOSE_EVENT) {
        EXPECT_EQ(nightsAtReturn, TempDir::read(dir.file("logs/NIGHTS.TXT")))
            << "the closing console was held until the night was filed";
      }
      testing::expectStoppedNightFiled(dir.path(), nights[0].substr(0, nights[0].find(':')),
                                       kDemoUsers);
    }
    EXPECT_GE(at, 10) << "fewer calls than a night makes";
    // The look at NIGHTS.TXT and its open for the line are the only calls after the line is
    // made.
    EXPECT_LE(lateStops, 2);
  }
}

}  // namespace
}  // namespace ratiomon

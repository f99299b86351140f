#include "platform/windows/console_session.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "platform/windows/control_response.h"
#include "platform/windows/write_all.h"

namespace ratiomon {

namespace {

// The live session's state. The control handler runs on a thread of its own, and the exit,
// abort and crash handlers at any moment, so it is set up before they are installed.
struct SessionState {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  DWORD savedInputMode = 0;
  bool inputModeSaved = false;
  CONSOLE_CURSOR_INFO savedCursor{25, TRUE};
  bool cursorSaved = false;
  // The thread that runs the walk, whose blocking reads a stop cancels.
  HANDLE walkThread = nullptr;
  // Set once the session has ended, when a close, logoff or shutdown may let Windows end us.
  HANDLE ended = nullptr;
  volatile LONG live = 0;
  // What a stop raises, set while the session lives, and the read it may cancel.
  std::atomic<StopFlag*> stop{nullptr};
  RedirectedRead redirectedRead;
};
SessionState state;

// Keys one by one as input records; Ctrl-C stays a control event; Quick Edit off.
constexpr DWORD kSessionInputMode = ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS;

void restoreConsole() {
  if (state.inputModeSaved) {
    ::SetConsoleMode(state.input, state.savedInputMode);
  }
  if (state.cursorSaved) {
    ::SetConsoleCursorInfo(state.output, &state.savedCursor);
  }
}

void restoreAtExit() {
  if (state.live != 0) {
    restoreConsole();
  }
}

void onAbort(int) {
  restoreAtExit();
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  restoreAtExit();
  return EXCEPTION_CONTINUE_SEARCH;
}

// What the control handler acts on: the live session's state.
class SessionControl final : public ControlResponse::System {
 public:
  void raiseStop() override {
    if (StopFlag* const stop = state.stop.load()) {
      stop->raise();
    }
  }
  bool cancelRead() override {
    return state.redirectedRead.cancelIfInProgress([] {
      if (state.walkThread != nullptr) {
        ::CancelSynchronousIo(state.walkThread);
      }
    });
  }
  bool waitForEnd(DWORD milliseconds) override {
    return state.ended == nullptr ||
           ::WaitForSingleObject(state.ended, milliseconds) != WAIT_TIMEOUT;
  }
};

}  // namespace

BOOL WINAPI ConsoleSession::onControl(DWORD event) {
  SessionControl control;
  return ControlResponse::respond(event, control);
}

unsigned long ConsoleSession::consoleProcesses() {
  // Room for two is enough to tell "alone" from "shared".
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2);
}

RedirectedRead& ConsoleSession::redirectedRead() {
  return state.redirectedRead;
}

ConsoleSession::ConsoleSession(StopFlag& stop)
    : input_(::GetStdHandle(STD_INPUT_HANDLE)), output_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
  if (state.live != 0) {
    throw std::logic_error("a second ConsoleSession in one process");
  }
  DWORD mode = 0;
  inputIsConsole_ = !missingHandle(input_) && ::GetConsoleMode(input_, &mode) != 0;
  DWORD outputMode = 0;
  outputIsConsole_ = !missingHandle(output_) && ::GetConsoleMode(output_, &outputMode) != 0;

  state.input = input_;
  state.output = output_;
  state.savedInputMode = mode;
  state.inputModeSaved = inputIsConsole_;
  state.cursorSaved = outputIsConsole_ && ::GetConsoleCursorInfo(output_, &cursor_) != 0;
  state.savedCursor = cursor_;
  if (state.walkThread == nullptr) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                      &state.walkThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  }
  // Kept for the life of the process: a handler thread may still wait on it after the session.
  state.ended = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  state.stop = &stop;

  static bool exitHandlersRegistered = false;
  if (!exitHandlersRegistered) {
    std::atexit(restoreAtExit);
    std::signal(SIGABRT, onAbort);
    ::SetUnhandledExceptionFilter(onCrash);
    exitHandlersRegistered = true;
  }
  state.live = 1;
  ::SetConsoleCtrlHandler(onControl, TRUE);
  if (inputIsConsole_) {
    ::SetConsoleMode(input_, kSessionInputMode);
    // A console on a terminal (wine's) takes the terminal out of its line discipline's echo
    // only once the input is first waited on; until then a key typed ahead is echoed as "^["
    // into the middle of the first frame, which then wraps a line and scrolls a 25-row window
    // by one row under the screen the console thinks it drew. A wait with a zero timeout,
    // which only asks whether input is there and returns at once, takes the terminal before
    // anything is drawn.
    ::WaitForSingleObject(input_, 0);
  }
}

ConsoleSession::~ConsoleSession() {
  restoreConsole();
  state.live = 0;
  state.inputModeSaved = false;
  state.cursorSaved = false;
  ::SetConsoleCtrlHandler(onControl, FALSE);
  state.stop = nullptr;
  if (state.ended != nullptr) {
    ::SetEvent(state.ended);
  }
}

}  // namespace ratiomon

#include "platform/windows/console_session.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "platform/windows/console_events.h"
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

void cancelBlockingRead() {
  if (state.walkThread != nullptr) {
    ::CancelSynchronousIo(state.walkThread);
  }
}

}  // namespace

BOOL WINAPI ConsoleSession::onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      ConsoleEvents::requestStop();
      cancelBlockingRead();
      // Once more, for a read that began between the walk's look at the flag and the first
      // cancel.
      ::Sleep(50);
      cancelBlockingRead();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Windows ends the process as soon as this returns, or when its few seconds are up: hold
      // it here until the walk has stopped and the summary is written.
      ConsoleEvents::requestStop();
      while (state.ended != nullptr && ::WaitForSingleObject(state.ended, 50) == WAIT_TIMEOUT) {
        cancelBlockingRead();
      }
      return TRUE;
    default:
      return FALSE;
  }
}

ConsoleSession::ConsoleSession()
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

  static bool exitHandlersRegistered = false;
  if (!exitHandlersRegistered) {
    std::atexit(restoreAtExit);
    std::signal(SIGABRT, onAbort);
    ::SetUnhandledExceptionFilter(onCrash);
    exitHandlersRegistered = true;
  }
  ConsoleEvents::clearStop();
  state.live = 1;
  ::SetConsoleCtrlHandler(onControl, TRUE);
  if (inputIsConsole_) {
    ::SetConsoleMode(input_, kSessionInputMode);
  }
}

ConsoleSession::~ConsoleSession() {
  restoreConsole();
  state.live = 0;
  state.inputModeSaved = false;
  state.cursorSaved = false;
  ::SetConsoleCtrlHandler(onControl, FALSE);
  if (state.ended != nullptr) {
    ::SetEvent(state.ended);
  }
}

}  // namespace ratiomon

// wait_for_keys N PROGRAM [ARGUMENT...]: waits until the console's input buffer holds N key
// presses, then runs PROGRAM in the same console and exits with its status.
//
// For the tests that type keys ahead of a run on a real console. On Windows a key typed before
// a program starts is already in the console's input buffer when it starts; wine's console
// takes keys from its terminal only while a program waits on or reads the console input, so
// without this the keys would come in at some moment during a short run. The keys are only
// looked at here, never taken: the program finds them all.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

int keyPressesWaiting(HANDLE input) {
  INPUT_RECORD records[256];
  DWORD count = 0;
  if (!::PeekConsoleInputW(input, records, 256, &count)) {
    return -1;
  }
  int presses = 0;
  for (DWORD at = 0; at < count; ++at) {
    presses += records[at].EventType == KEY_EVENT && records[at].Event.KeyEvent.bKeyDown;
  }
  return presses;
}

// The command line from argument `first` on, each argument quoted.
std::wstring commandLineFrom(int first) {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::wstring line;
  for (int at = first; at < count; ++at) {
    line += (line.empty() ? L"\"" : L" \"") + std::wstring(arguments[at]) + L"\"";
  }
  ::LocalFree(arguments);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    return 125;
  }
  const int wanted = std::atoi(argv[1]);
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const ULONGLONG deadline = ::GetTickCount64() + 10000;
  while (keyPressesWaiting(input) < wanted && ::GetTickCount64() < deadline) {
    ::WaitForSingleObject(input, 20);
  }
  std::wstring line = commandLineFrom(2);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return 126;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}

#include "platform/windows/console_keyboard.h"

#include <algorithm>

#include "platform/windows/console_key_map.h"

namespace ratiomon {

std::string ConsoleKeyboard::readKey() {
  if (keys_.empty()) {
    readAvailable();
  }
  if (keys_.empty()) {
    return {};
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void ConsoleKeyboard::readAvailable() {
  if (::WaitForSingleObject(input_, 0) != WAIT_OBJECT_0) {
    return;
  }
  DWORD count = 0;
  if (!::GetNumberOfConsoleInputEvents(input_, &count) || count == 0) {
    return;
  }
  INPUT_RECORD records[64];
  DWORD got = 0;
  if (!::ReadConsoleInputW(input_, records, std::min<DWORD>(count, 64), &got)) {
    return;
  }
  for (DWORD at = 0; at < got; ++at) {
    if (records[at].EventType != KEY_EVENT) {
      continue;
    }
    const KEY_EVENT_RECORD& event = records[at].Event.KeyEvent;
    std::string key = ConsoleKeyMap::keyText(event);
    if (key.empty()) {
      continue;
    }
    for (WORD times = std::max<WORD>(event.wRepeatCount, 1); times > 0; --times) {
      keys_.push_back(key);
    }
  }
}

}  // namespace ratiomon

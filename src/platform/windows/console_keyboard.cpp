/*
 * Refills a queue of key texts from the console in batches of up to 64 records, and only once the
 * queue is empty.
 */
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
  // ReadConsoleInputW blocks while no record is there, so a count of zero must return before it.
  if (!::GetNumberOfConsoleInputEvents(input_, &count) || count == 0) {
    return;
  }
  INPUT_RECORD records[64];
  DWORD got = 0;
  if (!::ReadConsoleInputW(input_, records, std::min<DWORD>(count, 64), &got)) {
    return;
  }
  for (DWORD at = 0; at < got; ++at) {
    ConsoleKeyMap::addKeys(records[at], keys_);
  }
}

}  // namespace ratiomon

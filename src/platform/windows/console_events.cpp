/*
 * One atomic flag shared by the whole process: once raised, it stays raised through every read
 * until clearStop().
 */
#include "platform/windows/console_events.h"

#include <atomic>

namespace ratiomon {

namespace {
std::atomic<bool> stopFlag{false};
}  // namespace

void ConsoleEvents::requestStop() {
  stopFlag.store(true);
}

void ConsoleEvents::clearStop() {
  stopFlag.store(false);
}

bool ConsoleEvents::stopRequested() {
  return stopFlag.load();
}

}  // namespace ratiomon

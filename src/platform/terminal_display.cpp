/*
 * Keeps the descriptor and a reference to the clock, which must outlive the display; update, flush
 * and release send nothing.
 */
#include "platform/terminal_display.h"

#include <stdexcept>

namespace ratiomon {

// Not built yet.
TerminalDisplay::TerminalDisplay(int fd, Clock& clock) : fd_(fd), clock_(clock) {}
TerminalDisplay::~TerminalDisplay() = default;
void TerminalDisplay::update(const ScreenFrame&) {}
void TerminalDisplay::flush(const ScreenFrame&) {}
void TerminalDisplay::release(const ScreenFrame&) {}

}  // namespace ratiomon

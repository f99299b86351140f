#include "platform/contracts/operator_session.h"

#include <unistd.h>

#include "platform/common/plain_display.h"
#include "platform/posix/locale_glyph_form.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/stream_keyboard.h"
#include "platform/posix/terminal_display.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_session.h"
#include "platform/posix/write_all.h"

namespace ratiomon {

struct OperatorSession::Parts {
  explicit Parts(StopFlag& stop) : session(stop), console(stop) {}

  // First in, last out: the terminal's modes are taken before anything draws and given back
  // after the display has handed the terminal back.
  TerminalSession session;
  PosixConsole console;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
};

OperatorSession::OperatorSession(Clock& clock, StopFlag& stop)
    : parts_(std::make_unique<Parts>(stop)) {
  // A terminal, dumb ones too, shows what its locale's set has; text off a terminal is UTF-8,
  // whatever reads it later.
  const bool onTerminal = ::isatty(STDOUT_FILENO) == 1;
  const GlyphForm form = onTerminal ? localeGlyphForm() : GlyphForm::utf8;
  if (parts_->session.outputIsTerminal()) {
    parts_->display = std::make_unique<TerminalDisplay>(STDOUT_FILENO, clock, stop, form);
  } else {
    parts_->display = std::make_unique<PlainDisplay>(
        "\n",
        [&stop](std::string_view text) { static_cast<void>(writeAll(STDOUT_FILENO, text, stop)); },
        form);
  }
  if (parts_->session.inputIsTerminal()) {
    parts_->keyboard =
        std::make_unique<TerminalKeyboard>(STDIN_FILENO, parts_->session.inputSignals());
  } else {
    parts_->keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO, stop);
  }
}

OperatorSession::~OperatorSession() = default;

Display& OperatorSession::display() {
  return *parts_->display;
}

Keyboard& OperatorSession::keyboard() {
  return *parts_->keyboard;
}

Console& OperatorSession::console() {
  return parts_->console;
}

// A terminal stays when the program ends.
void OperatorSession::keepFinalScreen() {}

}  // namespace ratiomon

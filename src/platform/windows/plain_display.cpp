#include "platform/windows/plain_display.h"

#include "platform/screen_text.h"
#include "platform/windows/write_all.h"

namespace ratiomon {

void PlainDisplay::release(const ScreenFrame& frame) {
  if (released_) {
    return;
  }
  released_ = true;
  // A report nobody can receive is no reason to fail the run.
  static_cast<void>(writeAll(output_, ScreenText::plain(frame, "\r\n")));
}

}  // namespace ratiomon

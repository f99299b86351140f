#include "platform/posix/plain_display.h"

#include "platform/posix/write_all.h"
#include "platform/screen_text.h"

namespace ratiomon {

void PlainDisplay::release(const ScreenFrame& frame) {
  if (released_) {
    return;
  }
  released_ = true;
  // A report nobody can receive is no reason to fail the run.
  static_cast<void>(writeAll(fd_, ScreenText::plain(frame, "\n", form_)));
}

}  // namespace ratiomon

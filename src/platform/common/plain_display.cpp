#include "platform/common/plain_display.h"

#include "platform/codecs/screen_text.h"

namespace ratiomon {

void PlainDisplay::release(const ScreenFrame& frame) {
  if (released_) {
    return;
  }
  released_ = true;
  write_(ScreenText::plain(frame, lineEnd_, form_));
}

}  // namespace ratiomon

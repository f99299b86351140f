#include "platform/plain_display.h"

#include <string>

#include "platform/cp437.h"
#include "platform/write_all.h"

namespace ratiomon {

void PlainDisplay::release(const ScreenFrame& frame) {
  if (released_) {
    return;
  }
  released_ = true;
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    int last = kScreenColumns;
    while (last > 0 && (frame.at(row, last).byte == ' ' || frame.at(row, last).byte == 0)) {
      --last;
    }
    for (int column = 1; column <= last; ++column) {
      text += Cp437::glyph(frame.at(row, column).byte);
    }
    text += '\n';
  }
  // A report nobody can receive is no reason to fail the run.
  static_cast<void>(writeAll(fd_, text));
}

}  // namespace ratiomon

#include "platform/common/buffered_input_file.h"

namespace ratiomon {

BufferedInputFile::~BufferedInputFile() {
  file_->close();
}

int BufferedInputFile::readByte() {
  if (next_ == filled_) {
    next_ = 0;
    filled_ = file_->read(buffer_);
    if (filled_ == 0) {
      return -1;
    }
  }
  return buffer_[next_++];
}

}  // namespace ratiomon

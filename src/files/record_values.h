#pragma once

namespace ratiomon {

// The eight 16-bit fields of the current record, widened exactly to single precision. The rules
// replace security and expireSecurity; the screen shows the values as the rules left them.
struct RecordValues {
  float security = 0;
  float expireSecurity = 0;
  float downloads = 0;
  float uploads = 0;
  float timesOn = 0;
  float doorsEntered = 0;
  float messagesEntered = 0;
  float deleteFlag = 0;
};

}  // namespace ratiomon

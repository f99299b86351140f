#pragma once

namespace ratiomon {

// Tells the walk that the operator or the system asked it to stop (SIGINT, SIGTERM, SIGHUP):
// the run then finishes after the record in progress, as it does on Escape.
class StopRequest {
 public:
  virtual ~StopRequest() = default;
  virtual bool requested() = 0;
};

}  // namespace ratiomon

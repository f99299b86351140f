#pragma once

#include <string_view>

#include "platform/contracts/output_file.h"

namespace ratiomon {

// Output that takes every byte and keeps none: what a log is handed out as where nothing may
// be written (a log only looked at, the kept logs of a preview).
class DiscardedOutput final : public OutputFile {
 public:
  void write(std::string_view) override {}
  void writeNow(std::string_view) override {}
  void sync() override {}
  void close() override {}
};

}  // namespace ratiomon

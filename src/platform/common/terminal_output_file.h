#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/codecs/glyph_form.h"
#include "platform/codecs/terminal_text.h"
#include "platform/contracts/output_file.h"

namespace ratiomon {

// An OutputFile that shows on a terminal or console: what is written goes to `base` as its
// TerminalText in `form`, so no byte written can act on the terminal but a CR LF line end, and
// no byte of a record's field (writeFieldLine) even that.
// writeNow still sends at once everything but a CR that ends the bytes, which waits for the
// next byte (or close()) to say whether it ends a line. Failures are the base's.
class TerminalOutputFile final : public OutputFile {
 public:
  TerminalOutputFile(std::unique_ptr<OutputFile> base, GlyphForm form)
      : base_(std::move(base)), text_(form) {}

  void write(std::string_view bytes) override { base_->write(text_.take(bytes)); }
  void writeNow(std::string_view bytes) override { base_->writeNow(text_.take(bytes)); }
  void writeFieldLineNow(std::string_view line, std::size_t fieldLength) override {
    base_->writeNow(fieldLineText(line, fieldLength));
  }
  void writeFieldLine(std::string_view line, std::size_t fieldLength) override {
    base_->write(fieldLineText(line, fieldLength));
  }
  void sync() override { base_->sync(); }
  void close() override {
    base_->write(text_.finish());
    base_->close();
  }

 private:
  std::string fieldLineText(std::string_view line, std::size_t fieldLength) {
    std::string text = text_.takeField(line.substr(0, fieldLength));
    text += text_.take(line.substr(fieldLength));
    return text;
  }

  std::unique_ptr<OutputFile> base_;
  TerminalText text_;
};

}  // namespace ratiomon

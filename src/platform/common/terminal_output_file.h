#pragma once

#include <memory>
#include <string_view>

#include "platform/codecs/glyph_form.h"
#include "platform/codecs/terminal_text.h"
#include "platform/contracts/output_file.h"

namespace ratiomon {

// An OutputFile that shows on a terminal or console: what is written goes to `base` as its
// TerminalText in `form`, so no byte written can act on the terminal but a CR LF line end.
// writeNow still sends at once everything but a CR that ends the bytes, which waits for the
// next byte (or close()) to say whether it ends a line. Failures are the base's.
class TerminalOutputFile final : public OutputFile {
 public:
  TerminalOutputFile(std::unique_ptr<OutputFile> base, GlyphForm form)
      : base_(std::move(base)), text_(form) {}

  void write(std::string_view bytes) override { base_->write(text_.take(bytes)); }
  void writeNow(std::string_view bytes) override { base_->writeNow(text_.take(bytes)); }
  void close() override {
    base_->write(text_.finish());
    base_->close();
  }

 private:
  std::unique_ptr<OutputFile> base_;
  TerminalText text_;
};

}  // namespace ratiomon

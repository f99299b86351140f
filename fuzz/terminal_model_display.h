#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/codecs/glyph_form.h"
#include "platform/codecs/terminal_size.h"
#include "platform/contracts/display.h"
#include "platform/contracts/screen_frame.h"
#include "support/vt_screen.h"

namespace ratiomon::fuzzing {

// A display that renders the way the terminal display does, but to memory: every frame goes
// through FrameEncoder in one glyph form into a buffer, and a strict terminal model of that
// form's character set parses that buffer. After
// each frame the model must have accepted every byte and must show the frame's visible cells in
// their glyphs and colours, with the cursor on the frame's cursor cell; release() also checks
// that the hand-back leaves the terminal in its normal modes. A broken property aborts.
class TerminalModelDisplay final : public Display {
 public:
  // `repaintEvery` > 0 repaints the whole screen every so many frames, as after a resize.
  // wantsFrame() answers with the bits of `wanted` in turn, lowest first; 0 wants every frame.
  TerminalModelDisplay(TerminalSize size, int repaintEvery, std::uint8_t wanted,
                       GlyphForm form = GlyphForm::utf8);

  void update(const ScreenFrame& frame) override;
  bool wantsFrame() override;
  void flush(const ScreenFrame& frame) override;
  void release(const ScreenFrame& frame) override;

  int frames() const { return frames_; }
  bool released() const { return released_; }
  // The frame shown when the terminal was handed back.
  const ScreenFrame& lastFrame() const { return sent_; }
  // How many bytes the terminal model has been sent.
  std::size_t bytesSent() const { return bytesSent_; }

 private:
  void show(const ScreenFrame& frame);
  void send(const std::string& bytes);
  void expectShows(const ScreenFrame& frame) const;

  TerminalSize size_;
  GlyphForm form_;
  int repaintEvery_;
  std::uint8_t wanted_;
  int wantsAsked_ = 0;
  testing::VtScreen screen_;
  ScreenFrame sent_;
  bool hasSent_ = false;
  bool released_ = false;
  int frames_ = 0;
  int expectedBells_ = 0;
  std::size_t bytesSent_ = 0;
};

}  // namespace ratiomon::fuzzing

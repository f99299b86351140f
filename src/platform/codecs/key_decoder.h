#pragma once

#include <string>
#include <string_view>

namespace ratiomon {

// Turns the bytes a terminal sends for key presses into key texts (see Keyboard): one byte for
// an ordinary key, and for a key without a character the character 0 followed by the key's PC
// second code (72 for the up arrow, 59 for F1, 115 for Ctrl-Left, 30 for Alt-A). It knows the
// sequences of xterm, tmux, screen, rxvt and the Linux console; any other escape sequence is
// consumed whole and gives no key. Pure: it holds the bytes fed to it and nothing else, so a
// sequence may arrive in any number of pieces.
//
// A terminal sends the same ESC byte for the Escape key and as the start of a sequence, so a
// lone ESC (or a sequence cut short) cannot be decoded until more bytes come or the caller says
// none will: takeKey() then returns "" and waiting() is true; the caller waits a moment for more
// bytes and, if none come, calls takeKey(Input::complete), which gives the Escape key's bare 27.
// No other input ever gives a bare 27, and none gives the lone character 0 (Ctrl-@ comes as the
// PC's "\0\x03").
//
// Modified keys get the PC code of the same combination where the PC has one (Ctrl-Left 115,
// Shift-F1 84, Ctrl-F1 94, Alt-F1 104, Alt-Up 152); with several modifiers Alt wins over Ctrl
// and Ctrl over Shift, as the PC keyboard reports them; a combination the PC lacks (Shift with
// a cursor key) gives the key's plain code. ESC followed by a key is Alt with that key: letters,
// digits and punctuation give the PC Alt codes of the US layout (Alt-] is the PC's 27, which
// like any code 27 stops the walk); Alt with Backspace, Tab or Enter gives 14, 165 or 28; Alt
// with any other control or 8-bit byte gives that byte alone. ESC ESC before a cursor or
// function key sequence is rxvt's Alt with that key; before anything else it is Alt-Escape
// (the PC's 1); with nothing after it, once the caller says so, it is the Escape key twice, so
// that Escape pressed twice still stops the walk. Backspace's DEL (127) becomes the PC's 8.
class KeyDecoder {
 public:
  enum class Input {
    mayContinue,  // more bytes may still arrive for what is buffered
    complete,     // nothing more is coming for now: decode what is buffered as it stands
  };

  // Appends bytes in the order the terminal sent them.
  void feed(std::string_view bytes);

  // Takes the next key out of the buffer, consuming on the way any sequence that names no key.
  // Returns "" when no whole key is buffered; with Input::complete a lone ESC is the Escape key
  // and a sequence cut short is dropped.
  std::string takeKey(Input input = Input::mayContinue);

  // True when the buffer begins with a lone ESC or an unfinished sequence that more bytes could
  // still turn into a key.
  bool waiting() const;

  bool empty() const { return buffer_.empty(); }

 private:
  std::string buffer_;
};

}  // namespace ratiomon

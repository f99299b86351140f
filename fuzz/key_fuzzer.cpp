// Feeds arbitrary terminal bytes to KeyDecoder in arbitrary pieces, taking keys between them
// and sometimes saying that nothing more is coming. Every key is one byte (not 0) or 0 and a
// second code; the bare Escape key 27 comes only when the caller said the input was complete;
// the decoder holds bytes only while they can still become a key; and how the bytes were cut
// into pieces never changes the keys, as long as the caller does not declare them complete.
//
// Input: a byte n, then n plan bytes, then the terminal bytes. Plan byte p, used in turn and
// over again: feed the next p & 15 bytes (0 feeds nothing), then take keys until none comes,
// the last take saying the input is complete when p & 16 is set.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/codecs/key_decoder.h"

namespace {

using ratiomon::KeyDecoder;
using ratiomon::fuzzing::fuzzCheck;

void checkKey(const std::string& key, KeyDecoder::Input input) {
  fuzzCheck(key.size() <= 2, "a key text is longer than two bytes");
  if (key.size() == 1) {
    fuzzCheck(key[0] != '\0', "a key text is the lone character 0");
    fuzzCheck(key[0] != '\x1b' || input == KeyDecoder::Input::complete,
              "a bare Escape came while more bytes could still follow");
  }
  if (key.size() == 2) {
    fuzzCheck(key[0] == '\0', "a two-byte key text does not start with 0");
  }
}

// Takes keys until none comes; returns them in order.
void drain(KeyDecoder& decoder, KeyDecoder::Input input, std::vector<std::string>& keys) {
  for (;;) {
    const bool waiting = decoder.waiting();
    std::string key = decoder.takeKey(input);
    checkKey(key, input);
    if (input == KeyDecoder::Input::mayContinue && waiting) {
      fuzzCheck(key.empty(), "a key came while the decoder said it was waiting for more");
    }
    if (key.empty()) {
      break;
    }
    keys.push_back(std::move(key));
  }
  if (input == KeyDecoder::Input::complete) {
    fuzzCheck(decoder.empty(), "bytes stay buffered after the input was declared complete");
  } else {
    fuzzCheck(decoder.empty() || decoder.waiting(), "bytes stay buffered that cannot become a key");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t planLength = std::min<std::size_t>(data[0], size - 1);
  std::vector<std::uint8_t> plan(data + 1, data + 1 + planLength);
  if (plan.empty()) {
    plan.push_back(15);
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + planLength),
                               size - 1 - planLength);

  // As the plan says, with the input declared complete where it says so.
  KeyDecoder planned;
  std::vector<std::string> plannedKeys;
  // The same pieces, never declared complete until the end.
  KeyDecoder pieces;
  std::vector<std::string> pieceKeys;
  std::size_t at = 0;
  for (std::size_t step = 0; at < bytes.size(); ++step) {
    const std::uint8_t p = plan[step % plan.size()];
    const std::string_view piece = bytes.substr(at, p & 15u);
    at += piece.size();
    planned.feed(piece);
    pieces.feed(piece);
    drain(planned, KeyDecoder::Input::mayContinue, plannedKeys);
    if (p & 16u) {
      drain(planned, KeyDecoder::Input::complete, plannedKeys);
    }
    drain(pieces, KeyDecoder::Input::mayContinue, pieceKeys);
    // Pieces of 0 bytes would never end the loop if the whole plan feeds nothing.
    if (step >= plan.size() && at == 0) {
      break;
    }
  }
  // A plan that feeds nothing leaves the bytes for one last piece.
  planned.feed(bytes.substr(at));
  pieces.feed(bytes.substr(at));
  drain(planned, KeyDecoder::Input::complete, plannedKeys);
  drain(pieces, KeyDecoder::Input::complete, pieceKeys);

  // Every step of decoding consumes at least one byte.
  fuzzCheck(plannedKeys.size() <= bytes.size(), "more keys came than bytes were fed");

  KeyDecoder whole;
  std::vector<std::string> wholeKeys;
  whole.feed(bytes);
  drain(whole, KeyDecoder::Input::mayContinue, wholeKeys);
  drain(whole, KeyDecoder::Input::complete, wholeKeys);
  fuzzCheck(pieceKeys == wholeKeys, "cutting the bytes into pieces changed the keys");
  return 0;
}

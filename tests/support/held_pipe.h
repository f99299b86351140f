#pragma once

#include <string>

namespace ratiomon::testing {

// A pipe for a program's standard output whose read end the test holds without reading, so
// that the program, once it has filled it, waits in the middle of its output for a reader: a
// stop sent then finds it there. Its capacity is made small (one page), so that a few pages of
// output fill it. The read end is closed when the object goes.
class HeldPipe {
 public:
  // An anonymous pipe: writeEnd() is handed to the program (PipedProgram::Start::output) and
  // then closed here with closeWriteEnd().
  HeldPipe();
  // A FIFO created at `path`, opened here for reading, for a shell to send the program's output
  // to by name.
  explicit HeldPipe(const std::string& path);
  ~HeldPipe();
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;

  static constexpr int kCapacity = 4096;

  int writeEnd() const { return write_; }
  void closeWriteEnd();

  // Waits until the pipe holds kCapacity bytes: its writer then waits for a reader. False when
  // it did not fill within the time allowed.
  bool waitUntilFull(int secondsAllowed = 30);

  // Everything the pipe holds and is still sent, up to the end, once every writer is gone.
  std::string drain();

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace ratiomon::testing

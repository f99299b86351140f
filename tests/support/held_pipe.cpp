/*
 * Makes an anonymous pipe or a FIFO of one fixed capacity and watches how much waits in it without
 * taking a byte, until drain() reads it to the end. Both constructors set the capacity, because
 * waitUntilFull() measures against it. The write end held here has to be closed before the end of
 * the output can be seen.
 */
#include "support/held_pipe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace ratiomon::testing {

namespace {

void makeSmall(int fd) {
  // The call returns the capacity really set, which the kernel may round up; with a larger one,
  // kCapacity bytes would not yet block the writer.
  if (::fcntl(fd, F_SETPIPE_SZ, HeldPipe::kCapacity) != HeldPipe::kCapacity) {
    throw std::runtime_error("cannot set the capacity of a pipe");
  }
}

}  // namespace

HeldPipe::HeldPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  read_ = ends[0];
  write_ = ends[1];
  makeSmall(read_);
}

// Opened without waiting for a writer, which the shell opens later.
HeldPipe::HeldPipe(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) {
    throw std::runtime_error("cannot make the FIFO " + path);
  }
  read_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (read_ < 0) {
    throw std::runtime_error("cannot open the FIFO " + path);
  }
  makeSmall(read_);
}

HeldPipe::~HeldPipe() {
  closeWriteEnd();
  if (read_ >= 0) {
    ::close(read_);
  }
}

void HeldPipe::closeWriteEnd() {
  if (write_ >= 0) {
    ::close(write_);
    // Keeps a later call, from drain() or the destructor, from closing a number that another file
    // may have by then.
    write_ = -1;
  }
}

bool HeldPipe::waitUntilFull(int secondsAllowed) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(secondsAllowed);
  while (std::chrono::steady_clock::now() < deadline) {
    int waiting = 0;
    if (::ioctl(read_, FIONREAD, &waiting) == 0 && waiting >= kCapacity) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::string HeldPipe::drain() {
  closeWriteEnd();
  // On a FIFO opened without blocking, a read while a writer pauses would fail and end the loop
  // early.
  const int flags = ::fcntl(read_, F_GETFL);
  ::fcntl(read_, F_SETFL, flags & ~O_NONBLOCK);
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(read_, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace ratiomon::testing

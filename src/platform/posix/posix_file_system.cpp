#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/common/buffered_input_file.h"
#include "platform/common/buffered_output_file.h"
#include "platform/common/stream_log_file.h"
#include "platform/posix/write_all.h"
#include "runtime/failure.h"

namespace ratiomon {

// A user file past 2 GiB is opened, measured and read at its positions on 32-bit hosts too:
// they are built with _FILE_OFFSET_BITS=64, without which open fails with EOVERFLOW.
static_assert(sizeof(off_t) >= 8, "user files past 2 GiB need 64-bit file offsets");

FailureKind failureFromErrno(int error, bool device) {
  switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return FailureKind::diskFull;
    case EACCES:
    case EPERM:
    case EAGAIN:
    case ETXTBSY:
    case EROFS:
      return FailureKind::permissionDenied;
    case ENOENT:
      return FailureKind::fileNotFound;
    case ENOTDIR:
      return FailureKind::pathNotFound;
    default:
      return device ? FailureKind::deviceIo : FailureKind::pathFileAccess;
  }
}

namespace {

// The failure for a system error, with the system's own words for it.
[[noreturn]] void fail(int error, bool device) {
  throw Failure(failureFromErrno(error, device), std::strerror(error));
}

// An open refused. A folder in place of the file is not a missing file.
[[noreturn]] void failOpen(int error) {
  throw Failure(failureFromErrno(error == EISDIR ? EIO : error, false), std::strerror(error));
}

bool isDevice(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 &&
         (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

// A descriptor that is closed exactly once, errors on close ignored: by then every byte that
// matters has been written and synced, and a second close could hit a reused descriptor.
class Descriptor {
 public:
  // A descriptor that is not `owned` is left open when this one closes.
  explicit Descriptor(int fd, bool owned = true) : fd_(fd), device_(isDevice(fd)), owned_(owned) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }

  int get() const { return fd_; }
  bool device() const { return device_; }
  bool open() const { return fd_ >= 0; }
  bool owned() const { return owned_; }
  void close() {
    if (fd_ >= 0 && owned_) {
      ::close(fd_);
    }
    fd_ = -1;
  }

 private:
  int fd_;
  bool device_;
  bool owned_;
};

// Opens without waiting, then goes on with the file as an ordinary blocking one. Only a FIFO
// (or a device such as a modem line) can make an open wait, and for none of the three files is
// waiting right: a FIFO opened for reading with no writer reads as empty, one opened for
// writing with nobody reading fails with ENXIO.
// Returns -1 with errno set when the open is refused.
int tryOpen(const std::string& path, int flags, const StopFlag& stop) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR && !stop.raised());
  return fd;
}

// The open's descriptor made blocking.
int blocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(fd);
    fail(error, false);
  }
  return fd;
}

int openOrFail(const std::string& path, int flags, const StopFlag& stop) {
  const int fd = tryOpen(path, flags, stop);
  if (fd < 0) {
    failOpen(errno);
  }
  return blocking(fd);
}

// The user file is read and written by position. A file that cannot be (a FIFO, a terminal, a
// folder) is refused when it is opened, like a file that cannot be opened at all, rather than
// at the first record, after the log has been replaced.
int openByPosition(const std::string& path, int flags, const StopFlag& stop) {
  const int fd = openOrFail(path, flags, stop);
  unsigned char none;
  if (::pread(fd, &none, 0, 0) < 0) {
    const int error = errno;
    const bool device = isDevice(fd);
    ::close(fd);
    if (error == ESPIPE) {
      // The system's own words, "Illegal seek", would tell a sysop little.
      throw Failure(failureFromErrno(error, device),
                    "it is a pipe or a device, which cannot be read record by record");
    }
    fail(error, device);
  }
  return fd;
}

// The folder a missing file would be created in.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Asked with the effective user and groups, as open() judges; the system's answer also covers
// read-only file systems and immutable files.
void checkAccess(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) != 0) {
    failOpen(errno);
  }
}

// What an open with O_CREAT would meet, asked without opening: an open for writing alone would
// already wake whoever watches the file and break a read lease the board may hold on it. An
// existing file needs `mode` access; a missing one, write and search access to its folder.
void checkOpenOrCreate(const std::string& path, int mode) {
  struct stat status {};
  if (path.empty()) {
    failOpen(ENOENT);
  }
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      failOpen(EISDIR);
    }
    checkAccess(path, mode);
    return;
  }
  if (errno != ENOENT) {
    failOpen(errno);
  }
  const std::string folder = folderOf(path);
  if (::stat(folder.c_str(), &status) != 0) {
    const int error = errno;
    throw Failure(error == ENOENT ? FailureKind::pathNotFound : failureFromErrno(error, false),
                  std::strerror(error));
  }
  checkAccess(folder, W_OK | X_OK);
}

// Makes what was written durable: the data and the length, which is all a reader needs, so
// fdatasync. Only a file that has no sync at all (a terminal, a pipe, /dev/null) answers EINVAL,
// and has nothing to make durable. Every other refusal (a file system turned read-only after the
// writes, EROFS) leaves written bytes that may never reach the disk, and is a failure.
void syncOrFail(const Descriptor& fd) {
  if (::fdatasync(fd.get()) != 0 && errno != EINVAL) {
    const int error = errno;
    throw Failure(failureFromErrno(error, fd.device()),
                  std::string(std::strerror(error)) + ": what was written cannot be made durable");
  }
}

// A descriptor as the raw file below a buffered input or output file.
class DescriptorFile final : public RawFile {
 public:
  // A descriptor that is not `owned` (standard output) is neither synced nor closed.
  DescriptorFile(int fd, const StopFlag& stop, bool owned = true)
      : descriptor_(std::make_shared<Descriptor>(fd, owned)), stop_(stop) {}
  // One that another holder shares (the log's, with its LogFile): close() lets go of this
  // share, and the descriptor closes with the last one.
  DescriptorFile(std::shared_ptr<Descriptor> shared, const StopFlag& stop)
      : descriptor_(std::move(shared)), stop_(stop) {}

  std::size_t read(std::span<unsigned char> buffer) override {
    // A stop ends the reading of a configuration that comes through a pipe or from a device,
    // whether it waits or streams: one that never waits is never interrupted.
    if (stop_.raised()) {
      fail(EINTR, descriptor_->device());
    }
    ssize_t got;
    do {
      got = ::read(descriptor_->get(), buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR && !stop_.raised());
    if (got < 0) {
      fail(errno, descriptor_->device());
    }
    return static_cast<std::size_t>(got);
  }

  Sent send(std::string_view bytes) override {
    const PosixWriteOutcome outcome = writeAll(descriptor_->get(), bytes, stop_);
    Sent sent{outcome.sent, std::nullopt};
    if (!outcome.complete()) {
      sent.failure.emplace(failureFromErrno(outcome.error, descriptor_->device()),
                           std::strerror(outcome.error));
    }
    return sent;
  }

  void sync() override {
    if (descriptor_ && descriptor_->owned()) {
      syncOrFail(*descriptor_);
    }
  }

  void close() override { descriptor_.reset(); }

 private:
  std::shared_ptr<Descriptor> descriptor_;
  const StopFlag& stop_;
};

class PosixSharedFile final : public SharedFile {
 public:
  explicit PosixSharedFile(int fd) : fd_(fd) {}

  // Asked before every write-back, so by the cheapest call that tells it: a seek to the end
  // costs a tenth of an fstat. The file's offset is used for nothing else, since every read and
  // write names its own position.
  std::int64_t length() override {
    const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    if (end < 0) {
      fail(errno, fd_.device());
    }
    return static_cast<std::int64_t>(end);
  }

  // Interrupted calls are always taken up again, a stop requested or not: the user file is
  // read by position, so it is a disk file that never waits for long, and a record left half
  // written by a stop would be a record lost.
  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) override {
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = ::pread(fd_.get(), buffer.data() + got, buffer.size() - got,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        fail(errno, fd_.device());
      }
      if (n == 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t put = 0;
    while (put < bytes.size()) {
      const ssize_t n = ::pwrite(fd_.get(), bytes.data() + put, bytes.size() - put,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(put)));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        fail(n == 0 ? ENOSPC : errno, fd_.device());
      }
      put += static_cast<std::size_t>(n);
    }
  }

  void sync() override { syncOrFail(fd_); }

  void close() override { fd_.close(); }

 private:
  Descriptor fd_;
};

// The lock that keeps a second run out of a folder: a write lock over the whole log, taken
// with fcntl, whose F_GETLK names the process that holds it. It belongs to this process and
// goes with its last descriptor of the file, so nothing else of the run opens the log.
struct flock wholeFileLock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// Who holds the lock on the file, as far as the system tells it: the process id, which an
// open file description's lock has none of.
std::string holderOf(const struct flock& holder) {
  std::string reason = "another run holds its lock";
  if (holder.l_pid > 0) {
    reason += " (process " + std::to_string(holder.l_pid) + ")";
  }
  return reason;
}

[[noreturn]] void failHeld(int fd) {
  struct flock holder = wholeFileLock(F_WRLCK);
  if (::fcntl(fd, F_GETLK, &holder) != 0 || holder.l_type == F_UNLCK) {
    holder.l_pid = 0;  // let go of since: the holder is gone, or is another once more
  }
  throw Failure(FailureKind::permissionDenied, holderOf(holder));
}

// The log on a descriptor opened without O_TRUNC, read and written from the same descriptor so
// that no close of another one drops the lock. The output that empty() hands over shares it:
// the descriptor, and with it the lock, goes with the last of the two.
class PosixLogFile final : public LogFile {
 public:
  PosixLogFile(int fd, bool readable, const StopFlag& stop)
      : descriptor_(std::make_shared<Descriptor>(fd)), readable_(readable), stop_(stop) {
    struct stat status {};
    regular_ = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  }

  bool regular() override { return regular_; }

  bool lock() override {
    struct flock lock = wholeFileLock(F_WRLCK);
    int result;
    do {
      result = ::fcntl(fd(), F_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
      return true;
    }
    const int error = errno;
    if (error == ENOLCK) {
      return false;
    }
    if (error == EACCES || error == EAGAIN) {
      failHeld(fd());
    }
    fail(error, false);
  }

  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    if (!readable_ || !regular_) {
      return 0;
    }
    ssize_t got;
    do {
      got = ::pread(fd(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      fail(errno, false);
    }
    return static_cast<std::size_t>(got);
  }

  std::unique_ptr<OutputFile> empty() override {
    if (regular_ && (::ftruncate(fd(), 0) != 0 || ::lseek(fd(), 0, SEEK_SET) != 0)) {
      fail(errno, false);
    }
    return std::make_unique<BufferedOutputFile>(
        std::make_unique<DescriptorFile>(descriptor_, stop_));
  }

 private:
  int fd() const { return descriptor_->get(); }

  std::shared_ptr<Descriptor> descriptor_;
  bool readable_;
  bool regular_ = false;
  const StopFlag& stop_;
};

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::openInput(const std::string& path) {
  return std::make_unique<BufferedInputFile>(
      std::make_unique<DescriptorFile>(openOrFail(path, O_RDONLY, stop_), stop_));
}

std::unique_ptr<OutputFile> PosixFileSystem::createOutput(const std::string& path) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<DescriptorFile>(
      openOrFail(path, O_WRONLY | O_CREAT | O_TRUNC, stop_), stop_));
}

// A log that stands there as a device or a FIFO is opened for writing alone, as ever: opened
// for reading too, a FIFO would never wait for its reader, nor fail without one. A log this
// user may write but not read is written without being read.
std::unique_ptr<LogFile> PosixFileSystem::openLog(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return std::make_unique<StreamLogFile>(createOutput(path));
  }
  const int fd = tryOpen(path, O_RDWR | O_CREAT, stop_);
  if (fd < 0 && errno == EACCES) {
    return std::make_unique<PosixLogFile>(openOrFail(path, O_WRONLY | O_CREAT, stop_), false,
                                          stop_);
  }
  if (fd < 0) {
    failOpen(errno);
  }
  return std::make_unique<PosixLogFile>(blocking(fd), true, stop_);
}

std::unique_ptr<OutputFile> PosixFileSystem::openAppend(const std::string& path) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<DescriptorFile>(
      openOrFail(path, O_WRONLY | O_CREAT | O_APPEND, stop_), stop_));
}

void PosixFileSystem::checkLogLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return;
  }
  struct stat status {};
  struct flock holder = wholeFileLock(F_WRLCK);
  const bool held = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                    ::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
  ::close(fd);
  if (held) {
    throw Failure(FailureKind::permissionDenied, holderOf(holder));
  }
}

std::unique_ptr<SharedFile> PosixFileSystem::openShared(const std::string& path) {
  return std::make_unique<PosixSharedFile>(openByPosition(path, O_RDWR | O_CREAT, stop_));
}

std::unique_ptr<SharedFile> PosixFileSystem::openReadOnly(const std::string& path) {
  return std::make_unique<PosixSharedFile>(openByPosition(path, O_RDONLY, stop_));
}

void PosixFileSystem::checkCreateOutput(const std::string& path) {
  checkOpenOrCreate(path, W_OK);
}

void PosixFileSystem::checkOpenShared(const std::string& path) {
  checkOpenOrCreate(path, R_OK | W_OK);
}

// A link that leads nowhere is no file: an open with O_CREAT creates the file it names.
bool PosixFileSystem::exists(const std::string& path) const {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

void PosixFileSystem::makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) {
    return;
  }
  const int error = errno;
  struct stat status {};
  if (error == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return;
  }
  failOpen(error == EEXIST ? ENOTDIR : error);
}

std::unique_ptr<OutputFile> PosixFileSystem::createNew(const std::string& path) {
  const int fd = tryOpen(path, O_WRONLY | O_CREAT | O_EXCL, stop_);
  if (fd < 0 && errno == EEXIST) {
    return nullptr;
  }
  if (fd < 0) {
    failOpen(errno);
  }
  return std::make_unique<BufferedOutputFile>(
      std::make_unique<DescriptorFile>(blocking(fd), stop_));
}

// The rename is made durable by a sync of the folder that holds the new name, so that a power
// cut after it finds the new file or the old one, and never neither.
void PosixFileSystem::replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    fail(errno, false);
  }
  const int folder = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    fail(errno, false);
  }
  const Descriptor closed(folder);
  if (::fsync(folder) != 0 && errno != EINVAL) {
    fail(errno, false);
  }
}

void PosixFileSystem::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    fail(errno, false);
  }
}

std::unique_ptr<OutputFile> outputOnDescriptor(int fd, const StopFlag& stop) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<DescriptorFile>(fd, stop, false));
}

}  // namespace ratiomon

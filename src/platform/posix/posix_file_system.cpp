#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/buffered_input_file.h"
#include "platform/common/buffered_output_file.h"
#include "platform/common/discarded_output.h"
#include "platform/common/name_in_either_case.h"
#include "platform/common/stream_log_file.h"
#include "platform/posix/listed_path.h"
#include "platform/posix/user_names.h"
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
  return ::fstat(fd, &status) == 0 &&
         (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

FileIdentity identityOf(const struct stat& status) {
  FileIdentity identity;
  identity.kind = S_ISREG(status.st_mode)    ? FileIdentity::Kind::regular
                  : S_ISDIR(status.st_mode)  ? FileIdentity::Kind::folder
                  : S_ISCHR(status.st_mode)  ? FileIdentity::Kind::device
                  : S_ISFIFO(status.st_mode) ? FileIdentity::Kind::fifo
                                             : FileIdentity::Kind::other;
  identity.volume = static_cast<std::uint64_t>(status.st_dev);
  identity.indexLow = static_cast<std::uint64_t>(status.st_ino);
  if (status.st_uid != ::geteuid()) {
    identity.otherOwner = userName(status.st_uid);
  }
  // Group and others, and the owner too when that is another user.
  const mode_t writers =
      status.st_uid == ::geteuid() ? (S_IWGRP | S_IWOTH) : (S_IWUSR | S_IWGRP | S_IWOTH);
  identity.othersMayWrite = (status.st_mode & writers) != 0;
  identity.links = static_cast<std::uint32_t>(status.st_nlink);
  return identity;
}

FileIdentity identityOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    fail(errno, false);
  }
  FileIdentity identity = identityOf(status);
  if (identity.kind == FileIdentity::Kind::regular) {
    identity.finalPath = listedPath(fd, status);
  }
  return identity;
}

// The process's fcntl lock on its log. The system lets go of every such lock a process holds
// on a file when the process closes any descriptor of that file, so a descriptor of the locked
// file that was opened under another name is not closed but kept until the lock's own is
// closed. Every descriptor of a file is closed through closeDescriptor().
class HeldLock {
 public:
  static void taken(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
      lockFd_ = fd;
      device_ = status.st_dev;
      inode_ = status.st_ino;
    }
  }

  static void close(int fd) {
    if (fd < 0) {
      return;
    }
    if (fd == lockFd_) {
      ::close(fd);
      lockFd_ = -1;
      for (const int kept : kept_) {
        ::close(kept);
      }
      kept_.clear();
      return;
    }
    struct stat status {};
    if (lockFd_ >= 0 && ::fstat(fd, &status) == 0 && status.st_dev == device_ &&
        status.st_ino == inode_) {
      kept_.push_back(fd);
      return;
    }
    ::close(fd);
  }

 private:
  static inline int lockFd_ = -1;
  static inline dev_t device_ = 0;
  static inline ino_t inode_ = 0;
  static inline std::vector<int> kept_;
};

void closeDescriptor(int fd) {
  HeldLock::close(fd);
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
      closeDescriptor(fd_);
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
int tryOpenAt(int folder, const std::string& name, int flags, const StopFlag& stop) {
  int fd;
  do {
    fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR && !stop.raised());
  return fd;
}

// The open's descriptor made blocking.
int blocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = errno;
    closeDescriptor(fd);
    fail(error, false);
  }
  return fd;
}

// A folder descriptor that is closed when it goes, unless it is the start folder's.
class Folder {
 public:
  Folder(int fd, bool owned) : fd_(fd), owned_(owned) {}
  Folder(Folder&& other) noexcept : fd_(other.fd_), owned_(other.owned_) { other.owned_ = false; }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder& operator=(Folder&& other) noexcept {
    if (this != &other) {
      release();
      fd_ = other.fd_;
      owned_ = other.owned_;
      other.owned_ = false;
    }
    return *this;
  }
  ~Folder() { release(); }
  int get() const { return fd_; }

 private:
  void release() {
    if (owned_ && fd_ >= 0) {
      ::close(fd_);
    }
  }

  int fd_;
  bool owned_;
};

// Opened to look names up in, not to read: no rights on the folder are needed for that.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A name split into the folder it stands in and its last part. The folders of a fixed name
// (`fixed`) that is relative are taken from the start folder one by one, never through a link;
// those of an absolute path, and of the user file's path, as the system finds them.
struct FixedName {
  Folder folder;
  std::string leaf;
};

FixedName nameIn(int start, const std::string& path, bool fixed) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return {Folder(start, false), path};
  }
  const std::string leaf = path.substr(slash + 1);
  if (path.front() == '/' || !fixed) {
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::openat(start, parent.c_str(), kFolderFlags);
    if (fd < 0) {
      const int error = errno;
      throw Failure(error == ENOENT ? FailureKind::pathNotFound : failureFromErrno(error, false),
                    std::strerror(error));
    }
    return {Folder(fd, true), leaf};
  }
  Folder folder(start, false);
  std::size_t from = 0;
  while (from < slash) {
    const std::size_t next = path.find('/', from);
    const std::string part = path.substr(from, next - from);
    from = next + 1;
    if (part.empty() || part == ".") {
      continue;
    }
    const int fd = ::openat(folder.get(), part.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0) {
      const int error = errno;
      if (error == ELOOP || error == ENOTDIR) {
        throw Failure(FailureKind::permissionDenied,
                      "the folder \"" + part + "\" on its way is a symbolic link, which is " +
                          "never followed there");
      }
      failOpen(error);
    }
    folder = Folder(fd, true);
  }
  return {std::move(folder), leaf};
}

FixedName fixedName(int start, const std::string& path) {
  return nameIn(start, path, true);
}

// What a symbolic link at a fixed name must be for the run to follow it: the link and its
// folder this user's own (or root's), and nobody else able to write the folder, so that nobody
// else could have planted it there. Raises the refusal otherwise.
void trustLink(const FixedName& name) {
  struct stat link {};
  struct stat folder {};
  if (::fstatat(name.folder.get(), name.leaf.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstat(name.folder.get(), &folder) != 0) {
    fail(errno, false);
  }
  if (!S_ISLNK(link.st_mode)) {
    fail(ELOOP, false);
  }
  const uid_t me = ::geteuid();
  if (link.st_uid != me) {
    throw Failure(FailureKind::permissionDenied,
                  "it is a symbolic link that belongs to the user \"" + userName(link.st_uid) +
                      "\", who may have planted it, so it is not followed");
  }
  if ((folder.st_uid != me && folder.st_uid != 0) || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw Failure(FailureKind::permissionDenied,
                  "it is a symbolic link (of the user \"" + userName(link.st_uid) +
                      "\") in a folder that other users may write, who may have planted it, so "
                      "it is not followed");
  }
}

// After a trusted link was followed: what it leads to must be a file, a character device or a
// FIFO.
void checkLinkTarget(int fd) {
  struct stat target {};
  if (::fstat(fd, &target) != 0) {
    const int error = errno;
    closeDescriptor(fd);
    fail(error, false);
  }
  if (!S_ISREG(target.st_mode) && !S_ISCHR(target.st_mode) && !S_ISFIFO(target.st_mode)) {
    closeDescriptor(fd);
    throw Failure(FailureKind::permissionDenied,
                  S_ISDIR(target.st_mode)
                      ? "it is a symbolic link to a folder"
                      : "it is a symbolic link to neither a file, a character device nor a FIFO");
  }
}

// Makes the names in a folder durable: a file an open created there is there after a power
// cut, with whatever was synced into it, where without this the file itself may be gone. A
// folder that has no sync (some network shares, EINVAL) is let be, as a file is.
void syncFolder(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    fail(errno, false);
  }
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int error = errno;
    closeDescriptor(fd);
    throw Failure(failureFromErrno(error, false),
                  std::string(std::strerror(error)) + ": a new file's name cannot be made durable");
  }
  closeDescriptor(fd);
}

// Opens a fixed name (see FileSystem), made blocking; a link that may be followed is opened
// without creating what it leads to. Returns -1 with errno set when the open itself is
// refused; a link that may not be followed raises its failure. A file the open creates has its
// name made durable before it is handed out (syncFolder).
int tryOpenName(const FixedName& name, int flags, const StopFlag& stop) {
  struct stat before {};
  const bool creating =
      (flags & O_CREAT) != 0 &&
      ::fstatat(name.folder.get(), name.leaf.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 &&
      errno == ENOENT;
  const int fd = tryOpenAt(name.folder.get(), name.leaf, flags | O_NOFOLLOW, stop);
  if (fd >= 0) {
    if (creating) {
      try {
        syncFolder(name.folder.get());
      } catch (const Failure&) {
        closeDescriptor(fd);
        throw;
      }
    }
    return blocking(fd);
  }
  if (errno != ELOOP) {
    return -1;
  }
  trustLink(name);
  const int followed = tryOpenAt(name.folder.get(), name.leaf, flags & ~O_CREAT, stop);
  if (followed < 0) {
    if (errno == ENOENT) {
      throw Failure(FailureKind::fileNotFound,
                    "it is a symbolic link to a file that does not exist");
    }
    return -1;
  }
  checkLinkTarget(followed);
  return blocking(followed);
}

int tryOpenFixed(int start, const std::string& path, int flags, const StopFlag& stop) {
  return tryOpenName(fixedName(start, path), flags, stop);
}

int openFixed(int start, const std::string& path, int flags, const StopFlag& stop) {
  const int fd = tryOpenFixed(start, path, flags, stop);
  if (fd < 0) {
    failOpen(errno);
  }
  return fd;
}

// What stands at a fixed name, as openFixed would find it, looked at without opening it: the
// link rule is applied as there. False when nothing stands there.
bool statFixed(const FixedName& name, struct stat& status) {
  if (::fstatat(name.folder.get(), name.leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) {
      return false;
    }
    failOpen(errno);
  }
  if (!S_ISLNK(status.st_mode)) {
    return true;
  }
  trustLink(name);
  if (::fstatat(name.folder.get(), name.leaf.c_str(), &status, 0) != 0) {
    if (errno == ENOENT) {
      throw Failure(FailureKind::fileNotFound,
                    "it is a symbolic link to a file that does not exist");
    }
    failOpen(errno);
  }
  if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
    throw Failure(FailureKind::permissionDenied,
                  S_ISDIR(status.st_mode)
                      ? "it is a symbolic link to a folder"
                      : "it is a symbolic link to neither a file, a character device nor a FIFO");
  }
  return true;
}

// The user file is read and written by position. A file that cannot be (a FIFO, a terminal, a
// folder) is refused when it is opened, like a file that cannot be opened at all, rather than
// at the first record, after the log has been replaced.
int openByPosition(int start, const std::string& path, int flags, const StopFlag& stop,
                   bool fixed = false) {
  if (path.empty()) {
    failOpen(ENOENT);
  }
  const int fd = tryOpenName(nameIn(start, path, fixed), flags, stop);
  if (fd < 0) {
    failOpen(errno);
  }
  // A device that reads by position as well (/dev/zero) holds no records either.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    closeDescriptor(fd);
    throw Failure(failureFromErrno(ESPIPE, true),
                  "it is a pipe or a device, which cannot be read record by record");
  }
  unsigned char none;
  if (::pread(fd, &none, 0, 0) < 0) {
    const int error = errno;
    const bool device = isDevice(fd);
    closeDescriptor(fd);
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
void checkAccess(int folder, const std::string& path, int mode) {
  if (::faccessat(folder, path.c_str(), mode, AT_EACCESS) != 0) {
    failOpen(errno);
  }
}

// What an open with O_CREAT would meet, asked without opening: an open for writing alone would
// already wake whoever watches the file and break a read lease the board may hold on it. An
// existing file needs `mode` access; a missing one, write and search access to its folder.
void checkOpenOrCreate(int start, const std::string& path, int mode, bool fixed) {
  struct stat status {};
  if (path.empty()) {
    failOpen(ENOENT);
  }
  if (statFixed(nameIn(start, path, fixed), status)) {
    if (S_ISDIR(status.st_mode)) {
      failOpen(EISDIR);
    }
    checkAccess(start, path, mode);
    return;
  }
  const std::string folder = folderOf(path);
  if (::fstatat(start, folder.c_str(), &status, 0) != 0) {
    const int error = errno;
    throw Failure(error == ENOENT ? FailureKind::pathNotFound : failureFromErrno(error, false),
                  std::strerror(error));
  }
  checkAccess(start, folder, W_OK | X_OK);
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

  FileIdentity identity() override {
    return descriptor_ && descriptor_->owned() && descriptor_->open()
               ? identityOf(descriptor_->get())
               : FileIdentity{};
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

  FileIdentity identity() override { return identityOf(fd_.get()); }

  void close() override { fd_.close(); }

 private:
  Descriptor fd_;
};

// One positioned read of a log, taken up again when a signal cuts it.
std::size_t readOnce(int fd, std::int64_t offset, std::span<unsigned char> buffer) {
  ssize_t got;
  do {
    got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    fail(errno, false);
  }
  return static_cast<std::size_t>(got);
}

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

// Raises the failure of a lock another process holds on the file, asked without taking it.
void failIfHeld(int fd) {
  struct flock holder = wholeFileLock(F_WRLCK);
  if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK) {
    throw Failure(FailureKind::permissionDenied, holderOf(holder));
  }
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

  FileIdentity identity() override { return identityOf(fd()); }

  bool lock() override {
    struct flock lock = wholeFileLock(F_WRLCK);
    int result;
    do {
      result = ::fcntl(fd(), F_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
      HeldLock::taken(fd());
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
    return readOnce(fd(), offset, buffer);
  }

  std::unique_ptr<OutputFile> empty() override {
    if (regular_ && (::ftruncate(fd(), 0) != 0 || ::lseek(fd(), 0, SEEK_SET) != 0)) {
      fail(errno, false);
    }
    return handOver();
  }

  std::unique_ptr<OutputFile> append() override {
    const int status = ::fcntl(fd(), F_GETFL);
    if (status == -1 || ::fcntl(fd(), F_SETFL, status | O_APPEND) == -1) {
      fail(errno, false);
    }
    return handOver();
  }

 private:
  int fd() const { return descriptor_->get(); }

  // The output shares the open file, and with it the lock, with this LogFile.
  std::unique_ptr<OutputFile> handOver() {
    return std::make_unique<BufferedOutputFile>(
        std::make_unique<DescriptorFile>(descriptor_, stop_));
  }

  std::shared_ptr<Descriptor> descriptor_;
  bool readable_;
  bool regular_ = false;
  const StopFlag& stop_;
};

// A log looked at, not opened for writing: its identity, and for a regular file this user may
// read, a descriptor to read it and ask about its lock through.
class InspectedLog final : public LogFile {
 public:
  InspectedLog(FileIdentity identity, int fd) : identity_(std::move(identity)), fd_(fd) {}
  InspectedLog(const InspectedLog&) = delete;
  InspectedLog& operator=(const InspectedLog&) = delete;
  ~InspectedLog() override { closeDescriptor(fd_); }

  bool regular() override {
    return identity_.kind == FileIdentity::Kind::regular ||
           identity_.kind == FileIdentity::Kind::none;
  }
  FileIdentity identity() override { return identity_; }
  bool lock() override {
    if (fd_ >= 0) {
      failIfHeld(fd_);
    }
    return true;
  }
  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    if (fd_ < 0) {
      return 0;
    }
    return readOnce(fd_, offset, buffer);
  }
  std::unique_ptr<OutputFile> empty() override { return std::make_unique<DiscardedOutput>(); }
  std::unique_ptr<OutputFile> append() override { return std::make_unique<DiscardedOutput>(); }

 private:
  FileIdentity identity_;
  int fd_;
};

// The rules of a run by root (FileSystem::untrustedStart): whether a place passes.
bool rootsAlone(const struct stat& status) {
  return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

UntrustedPlace untrusted(const std::string& path, const struct stat& status, bool folder) {
  UntrustedPlace place;
  place.path = path.empty() ? "/" : path;
  place.owner = userName(status.st_uid);
  place.why =
      status.st_uid == 0 ? UntrustedPlace::Why::othersMayWrite : UntrustedPlace::Why::ownedByOther;
  place.folder = folder;
  return place;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// A folder on the way, at `path`, and the next place in it, `part`. A sticky folder of root's
// passes when root owns the next place too; when another user does, that place is named.
std::optional<UntrustedPlace> onTheWay(const std::string& path, const struct stat& folder,
                                       const std::string& part, const struct stat& next) {
  if (rootsAlone(folder)) {
    return std::nullopt;
  }
  if (folder.st_uid == 0 && (folder.st_mode & S_ISVTX) != 0) {
    if (next.st_uid == 0) {
      return std::nullopt;
    }
    return untrusted(joined(path, part), next, S_ISDIR(next.st_mode));
  }
  return untrusted(path, folder, true);
}

// The parts of a path, in order; empty parts and "." left out.
std::vector<std::string> partsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t next = path.find('/', from);
    if (next == std::string::npos) {
      next = path.size();
    }
    const std::string part = path.substr(from, next - from);
    if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = next + 1;
  }
  return parts;
}

// The folder of the last part of a path, as far as the system resolves it: "/" and the parts
// that follow, in the way this walk has taken.
class Walk {
 public:
  // Starts at the root folder.
  Walk() : fd_(::open("/", kFolderFlags)) {}
  ~Walk() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  bool open() const { return fd_ >= 0; }
  int get() const { return fd_; }
  const std::string& path() const { return path_; }

  // Goes into `part` of the current folder; false when it cannot (it is missing).
  bool enter(const std::string& part) {
    const int next = ::openat(fd_, part.c_str(), kFolderFlags | O_NOFOLLOW);
    if (next < 0) {
      return false;
    }
    ::close(fd_);
    fd_ = next;
    if (part == "..") {
      const std::size_t slash = path_.find_last_of('/');
      path_ = slash == std::string::npos || slash == 0 ? "/" : path_.substr(0, slash);
    } else {
      path_ = joined(path_, part);
    }
    return true;
  }

  // Back to the root folder, for a link that leads to an absolute path.
  void root() {
    const int fd = ::open("/", kFolderFlags);
    if (fd >= 0) {
      ::close(fd_);
      fd_ = fd;
      // Assigned from a std::string: g++ 12 at -O2 warns of an overlapping copy (-Wrestrict)
      // in the assignment from "/" once inlined here, which copies nothing that overlaps.
      path_ = std::string(1, '/');
    }
  }

 private:
  int fd_;
  std::string path_ = "/";
};

// The raw file of openAppend: each send is one append that stands whole or not at all. One that
// the file system cuts short (a full disk) is cut off again, unless the file grew behind it
// meanwhile: what another process added (a second night's line) is never cut.
class AppendFile final : public RawFile {
 public:
  AppendFile(int fd, const StopFlag& stop)
      : descriptor_(std::make_shared<Descriptor>(fd)), file_(descriptor_, stop) {}

  std::size_t read(std::span<unsigned char> buffer) override { return file_.read(buffer); }

  Sent send(std::string_view bytes) override {
    struct stat before {};
    const bool measured = ::fstat(descriptor_->get(), &before) == 0;
    Sent sent = file_.send(bytes);
    struct stat after {};
    if (sent.failure && sent.count > 0 && measured && ::fstat(descriptor_->get(), &after) == 0 &&
        after.st_size == before.st_size + static_cast<off_t>(sent.count) &&
        ::ftruncate(descriptor_->get(), before.st_size) == 0) {
      sent.count = 0;
    }
    return sent;
  }

  void sync() override { file_.sync(); }
  FileIdentity identity() override { return file_.identity(); }
  void close() override {
    file_.close();
    descriptor_.reset();
  }

 private:
  std::shared_ptr<Descriptor> descriptor_;
  DescriptorFile file_;
};

}  // namespace

PosixFileSystem::PosixFileSystem(const StopFlag& stop) : stop_(stop), start_(AT_FDCWD) {
  startHere();
}

PosixFileSystem::~PosixFileSystem() {
  if (start_ >= 0) {
    ::close(start_);
  }
}

void PosixFileSystem::startHere() {
  const int start = ::open(".", kFolderFlags);
  if (start_ >= 0) {
    ::close(start_);
  }
  start_ = start >= 0 ? start : AT_FDCWD;
}

std::unique_ptr<InputFile> PosixFileSystem::openInput(const std::string& path) {
  return std::make_unique<BufferedInputFile>(
      std::make_unique<DescriptorFile>(openFixed(start_, path, O_RDONLY, stop_), stop_));
}

std::unique_ptr<OutputFile> PosixFileSystem::createOutput(const std::string& path) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<DescriptorFile>(
      openFixed(start_, path, O_WRONLY | O_CREAT | O_TRUNC, stop_), stop_));
}

// A log that stands there as a device or a FIFO is opened for writing alone, as ever: opened
// for reading too, a FIFO would never wait for its reader, nor fail without one. A log this
// user may write but not read is written without being read.
std::unique_ptr<LogFile> PosixFileSystem::openLog(const std::string& path) {
  struct stat status {};
  if (statFixed(fixedName(start_, path), status) && !S_ISREG(status.st_mode)) {
    return std::make_unique<StreamLogFile>(createOutput(path), identityOf(status));
  }
  const int fd = tryOpenFixed(start_, path, O_RDWR | O_CREAT, stop_);
  if (fd < 0 && errno == EACCES) {
    return std::make_unique<PosixLogFile>(openFixed(start_, path, O_WRONLY | O_CREAT, stop_), false,
                                          stop_);
  }
  if (fd < 0) {
    failOpen(errno);
  }
  return std::make_unique<PosixLogFile>(fd, true, stop_);
}

std::unique_ptr<OutputFile> PosixFileSystem::openAppend(const std::string& path) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<AppendFile>(
      openFixed(start_, path, O_WRONLY | O_CREAT | O_APPEND, stop_), stop_));
}

std::unique_ptr<LogFile> PosixFileSystem::inspectLog(const std::string& path) {
  const FixedName name = fixedName(start_, path);
  struct stat status {};
  if (!statFixed(name, status)) {
    return std::make_unique<InspectedLog>(FileIdentity{}, -1);
  }
  if (!S_ISREG(status.st_mode)) {
    return std::make_unique<InspectedLog>(identityOf(status), -1);
  }
  // Read as the run reads it: a log this user may not read holds nothing for it.
  const int fd = tryOpenAt(name.folder.get(), name.leaf, O_RDONLY, stop_);
  if (fd < 0) {
    return std::make_unique<InspectedLog>(identityOf(status), -1);
  }
  return std::make_unique<InspectedLog>(identityOf(fd), blocking(fd));
}

std::unique_ptr<SharedFile> PosixFileSystem::openShared(const std::string& path) {
  return std::make_unique<PosixSharedFile>(openByPosition(start_, path, O_RDWR | O_CREAT, stop_));
}

std::unique_ptr<SharedFile> PosixFileSystem::openReadOnly(const std::string& path) {
  return std::make_unique<PosixSharedFile>(openByPosition(start_, path, O_RDONLY, stop_));
}

std::unique_ptr<SharedFile> PosixFileSystem::openFixedReadOnly(const std::string& path) {
  return std::make_unique<PosixSharedFile>(openByPosition(start_, path, O_RDONLY, stop_, true));
}

// The link rule first, as the open applies it; then the access, and for a FIFO whether a
// reader is there, which only an open for writing tells.
void PosixFileSystem::checkCreateOutput(const std::string& path) {
  const FixedName name = fixedName(start_, path);
  struct stat status {};
  if (statFixed(name, status) && S_ISFIFO(status.st_mode)) {
    const int fd = tryOpenAt(name.folder.get(), name.leaf, O_WRONLY, stop_);
    if (fd < 0) {
      failOpen(errno);
    }
    closeDescriptor(fd);
    return;
  }
  checkOpenOrCreate(start_, path, W_OK, true);
}

void PosixFileSystem::checkOpenShared(const std::string& path) {
  checkOpenOrCreate(start_, path, R_OK | W_OK, false);
}

// A link that leads nowhere is no file: an open with O_CREAT creates the file it names.
bool PosixFileSystem::exists(const std::string& path) const {
  struct stat status {};
  return ::fstatat(start_, path.c_str(), &status, 0) == 0;
}

bool PosixFileSystem::oneFile(const std::string& path, const std::string& name) {
  struct stat atPath {};
  if (::fstatat(start_, path.c_str(), &atPath, AT_SYMLINK_NOFOLLOW) == 0) {
    struct stat atName {};
    return ::fstatat(start_, path.c_str(), &atPath, 0) == 0 && S_ISREG(atPath.st_mode) &&
           ::fstatat(start_, name.c_str(), &atName, 0) == 0 && atName.st_dev == atPath.st_dev &&
           atName.st_ino == atPath.st_ino;
  }
  if (errno != ENOENT) {
    return false;
  }
  // Nothing there: the file would be created under the path's last part, in its folder.
  struct stat folder {};
  struct stat start {};
  if (::fstatat(start_, folderOf(path).c_str(), &folder, 0) != 0 ||
      ::fstatat(start_, ".", &start, 0) != 0 || folder.st_dev != start.st_dev ||
      folder.st_ino != start.st_ino) {
    return false;
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last == name) {
    return true;
  }
  const int here = ::openat(start_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool eitherCase = here >= 0 && numbersWhileHeldOnly(here);
  if (here >= 0) {
    ::close(here);
  }
  return eitherCase && sameNameInEitherCase(last, name);
}

bool PosixFileSystem::runsAsRoot() const {
  return ::geteuid() == 0;
}

// The start folder as the system names it, walked down from / without following a link; the
// folder reached must be the one opened at the start.
std::optional<UntrustedPlace> PosixFileSystem::untrustedStart() {
  if (!runsAsRoot()) {
    return std::nullopt;
  }
  struct stat start {};
  if (::fstat(start_, &start) != 0) {
    return std::nullopt;
  }
  char path[PATH_MAX];
  const std::string here = ::getcwd(path, sizeof path) != nullptr ? std::string(path) : "";
  Walk walk;
  if (here.empty() || here.front() != '/' || !walk.open()) {
    return untrusted(here, start, true);
  }
  for (const std::string& part : partsOf(here)) {
    struct stat folder {};
    struct stat next {};
    if (::fstat(walk.get(), &folder) != 0 ||
        ::fstatat(walk.get(), part.c_str(), &next, AT_SYMLINK_NOFOLLOW) != 0) {
      return untrusted(walk.path(), start, true);
    }
    if (auto place = onTheWay(walk.path(), folder, part, next)) {
      return place;
    }
    if (!walk.enter(part)) {
      return untrusted(joined(walk.path(), part), next, true);
    }
  }
  struct stat reached {};
  if (::fstat(walk.get(), &reached) != 0 || reached.st_dev != start.st_dev ||
      reached.st_ino != start.st_ino) {
    return untrusted(here, start, true);
  }
  if (!rootsAlone(start)) {
    return untrusted(here, start, true);
  }
  return std::nullopt;
}

// From the start folder (a relative path) or from / (an absolute one), part by part; a link
// on the way is followed only where it passes as a folder would, since only root could have
// made it there, and what it leads to is walked in turn.
std::optional<UntrustedPlace> PosixFileSystem::untrustedPath(const std::string& path) {
  if (!runsAsRoot() || path.empty()) {
    return std::nullopt;
  }
  char cwd[PATH_MAX];
  Walk walk;
  if (!walk.open()) {
    return std::nullopt;
  }
  std::vector<std::string> parts;
  if (path.front() != '/') {
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
      return std::nullopt;
    }
    parts = partsOf(cwd);
  }
  // The parts still to walk, last first.
  std::vector<std::string> rest = partsOf(path);
  rest.insert(rest.begin(), parts.begin(), parts.end());
  std::vector<std::string> pending(rest.rbegin(), rest.rend());
  int links = 0;
  while (!pending.empty()) {
    const std::string part = pending.back();
    pending.pop_back();
    const bool last = pending.empty();
    struct stat folder {};
    struct stat next {};
    if (::fstat(walk.get(), &folder) != 0) {
      return std::nullopt;
    }
    if (::fstatat(walk.get(), part.c_str(), &next, AT_SYMLINK_NOFOLLOW) != 0) {
      // A missing user file is created by root, as root's: its folder must be root's alone.
      if (last && errno == ENOENT && !rootsAlone(folder)) {
        return untrusted(walk.path(), folder, true);
      }
      return std::nullopt;
    }
    if (last && !S_ISLNK(next.st_mode)) {
      if (!rootsAlone(folder)) {
        return untrusted(walk.path(), folder, true);
      }
      if (!rootsAlone(next)) {
        return untrusted(joined(walk.path(), part), next, false);
      }
      return std::nullopt;
    }
    if (auto place = onTheWay(walk.path(), folder, part, next)) {
      return place;
    }
    if (S_ISLNK(next.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = ::readlinkat(walk.get(), part.c_str(), target, sizeof target - 1);
      if (length <= 0 || ++links > 40) {
        return std::nullopt;
      }
      const std::string to(target, static_cast<std::size_t>(length));
      if (to.front() == '/') {
        walk.root();
      }
      const std::vector<std::string> more = partsOf(to);
      pending.insert(pending.end(), more.rbegin(), more.rend());
      continue;
    }
    if (!walk.enter(part)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The nightly's folders and files are fixed names too, taken from the start folder: a folder
// that stands there as a link is no folder of the board's, and a new file is never created
// through a link (O_EXCL, O_NOFOLLOW).
void PosixFileSystem::makeFolder(const std::string& path) {
  const FixedName name = fixedName(start_, path);
  if (::mkdirat(name.folder.get(), name.leaf.c_str(), 0777) == 0) {
    syncFolder(name.folder.get());
    return;
  }
  const int error = errno;
  struct stat status {};
  if (error == EEXIST &&
      ::fstatat(name.folder.get(), name.leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(status.st_mode)) {
    return;
  }
  failOpen(error == EEXIST ? ENOTDIR : error);
}

// O_EXCL: a name that is there, a link included, is never opened.
std::unique_ptr<OutputFile> PosixFileSystem::createNew(const std::string& path) {
  const int fd = tryOpenFixed(start_, path, O_WRONLY | O_CREAT | O_EXCL, stop_);
  if (fd < 0 && errno == EEXIST) {
    return nullptr;
  }
  if (fd < 0) {
    failOpen(errno);
  }
  return std::make_unique<BufferedOutputFile>(std::make_unique<DescriptorFile>(fd, stop_));
}

// The rename is made durable by a sync of the folder that holds the new name, so that a power
// cut after it finds the new file or the old one, and never neither.
void PosixFileSystem::replace(const std::string& from, const std::string& to) {
  const FixedName source = fixedName(start_, from);
  const FixedName target = fixedName(start_, to);
  if (::renameat(source.folder.get(), source.leaf.c_str(), target.folder.get(),
                 target.leaf.c_str()) != 0) {
    fail(errno, false);
  }
  syncFolder(target.folder.get());
}

void PosixFileSystem::remove(const std::string& path) {
  const FixedName name = fixedName(start_, path);
  if (::unlinkat(name.folder.get(), name.leaf.c_str(), 0) != 0 && errno != ENOENT) {
    fail(errno, false);
  }
}

std::unique_ptr<OutputFile> outputOnDescriptor(int fd, const StopFlag& stop) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<DescriptorFile>(fd, stop, false));
}

}  // namespace ratiomon

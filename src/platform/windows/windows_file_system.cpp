#include "platform/windows/windows_file_system.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/common/buffered_input_file.h"
#include "platform/common/buffered_output_file.h"
#include "platform/common/discarded_output.h"
#include "platform/common/name_in_either_case.h"
#include "platform/common/stream_log_file.h"
#include "platform/windows/console_session.h"
#include "platform/windows/write_all.h"
#include "runtime/failure.h"

namespace ratiomon {

FailureKind failureFromWindowsError(DWORD error, bool device) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FailureKind::diskFull;
    // A region locked by another program, a file another program opened without sharing, or
    // a file the system does not let us have.
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return FailureKind::permissionDenied;
    case ERROR_FILE_NOT_FOUND:
      return FailureKind::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return FailureKind::pathNotFound;
    default:
      return device ? FailureKind::deviceIo : FailureKind::pathFileAccess;
  }
}

namespace {

// UTF-16 text in the code page given; empty when it cannot be turned into it.
std::string narrowed(const wchar_t* text, int length, UINT codePage) {
  const int bytes = ::WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes <= 0 || ::WideCharToMultiByte(codePage, 0, text, length, narrow.data(), bytes, nullptr,
                                          nullptr) != bytes) {
    return {};
  }
  return narrow;
}

}  // namespace

// The system's own words for an error ("Access is denied"), without the line end, in the OEM
// code page that every text on standard error is written in (FormatMessageA would give the
// ANSI code page's bytes, which a console shows as other letters in a German or French
// message).
std::string systemText(DWORD error) {
  wchar_t text[256] = {};
  DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 256, nullptr);
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' ||
                        text[length - 1] == L' ' || text[length - 1] == L'.')) {
    --length;
  }
  if (length == 0) {
    return {};
  }
  return narrowed(text, static_cast<int>(length), CP_OEMCP);
}

namespace {

// The failure for a Windows error, with the system's words for it.
[[noreturn]] void fail(DWORD error, bool device) {
  throw Failure(failureFromWindowsError(error, device), systemText(error));
}

// An open refused. A folder in place of the file is refused as access denied; it is no more a
// permission matter than it is a missing file.
[[noreturn]] void failOpen(const std::string& path, DWORD error) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw Failure(FailureKind::pathFileAccess, systemText(ERROR_DIRECTORY));
  }
  fail(error, false);
}

// The folder a missing file would be created in.
std::string folderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  if (separator == std::string::npos) {
    return ".";
  }
  if (path[separator] == ':' || separator == 0 || path[separator - 1] == ':') {
    return path.substr(0, separator + 1);  // a drive's root: "D:", "D:\\", "\\"
  }
  return path.substr(0, separator);
}

// What an open for writing that may create the file would meet, asked without opening
// anything (the log and the user file are both opened for writing).
void checkOpenOrCreate(const std::string& path) {
  if (path.empty()) {
    fail(ERROR_PATH_NOT_FOUND, false);
  }
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      failOpen(path, ERROR_ACCESS_DENIED);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      fail(ERROR_ACCESS_DENIED, false);
    }
    return;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) {
    fail(error, false);
  }
  const DWORD folder = ::GetFileAttributesA(folderOf(path).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    fail(ERROR_PATH_NOT_FOUND, false);
  }
}

bool isDevice(HANDLE handle) {
  const DWORD type = ::GetFileType(handle);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// FILE_ID_INFO and its class, which the headers declare only for Windows 8 and later; on
// Windows 7 the call fails and the final path is compared instead.
struct FileIdInfo {
  ULONGLONG volumeSerialNumber;
  BYTE fileId[16];
};
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

// The file's final path, in UTF-8; empty when the system cannot say.
std::string finalPathOf(HANDLE handle) {
  wchar_t path[1024];
  const DWORD length = ::GetFinalPathNameByHandleW(handle, path, 1024, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= 1024) {
    return {};
  }
  return narrowed(path, static_cast<int>(length), CP_UTF8);
}

// Which file a handle is: the volume serial number and the file index, which a case alias or
// an 8.3 name of the same file shares; FILE_ID_INFO where the index is 0 (ReFS); the final
// path where neither tells.
FileIdentity identityOf(HANDLE handle) {
  FileIdentity identity;
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_CHAR) {
    identity.kind = FileIdentity::Kind::device;
    return identity;
  }
  if (type == FILE_TYPE_PIPE) {
    identity.kind = FileIdentity::Kind::fifo;
    return identity;
  }
  identity.kind = FileIdentity::Kind::regular;
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(handle, &information)) {
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      identity.kind = FileIdentity::Kind::folder;
    }
    identity.volume = information.dwVolumeSerialNumber;
    identity.indexLow =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.links = information.nNumberOfLinks;
  }
  if (identity.indexLow == 0) {
    FileIdInfo id{};
    if (::GetFileInformationByHandleEx(handle, kFileIdInfo, &id, sizeof id)) {
      identity.volume = id.volumeSerialNumber;
      for (int at = 0; at < 8; ++at) {
        identity.indexLow |= static_cast<std::uint64_t>(id.fileId[at]) << (8 * at);
        identity.indexHigh |= static_cast<std::uint64_t>(id.fileId[8 + at]) << (8 * at);
      }
    }
  }
  if (identity.indexLow == 0 && identity.indexHigh == 0) {
    identity.volume = 0;
    identity.finalPath = finalPathOf(handle);
  }
  return identity;
}

// Which file or folder stands at `path`, reparse points followed as an open of the user file
// follows them, asked with no access to its bytes; nothing when none can be opened.
std::optional<FileIdentity> identityAt(const std::string& path) {
  const HANDLE handle =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  FileIdentity identity = identityOf(handle);
  ::CloseHandle(handle);
  return identity;
}

constexpr const char* kReparseReason =
    "it is a symbolic link, a junction or another reparse point, which is not followed for the "
    "program's own files: make it a file of its own";

// A fixed name: opened without following a reparse point, which is refused.
HANDLE tryOpenFixed(const std::string& path, DWORD access, DWORD disposition) {
  const HANDLE handle =
      ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return handle;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(handle) == FILE_TYPE_DISK &&
      ::GetFileInformationByHandle(handle, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    ::CloseHandle(handle);
    throw Failure(FailureKind::permissionDenied, kReparseReason);
  }
  return handle;
}

HANDLE openFixed(const std::string& path, DWORD access, DWORD disposition) {
  const HANDLE handle = tryOpenFixed(path, access, disposition);
  if (handle == INVALID_HANDLE_VALUE) {
    failOpen(path, ::GetLastError());
  }
  return handle;
}

// A handle that is closed exactly once, errors on close ignored: by then every byte that
// matters has been written and flushed.
class Handle {
 public:
  // A handle that is not `owned` is left open when this one closes.
  explicit Handle(HANDLE handle, bool owned = true)
      : handle_(handle), device_(!missingHandle(handle) && isDevice(handle)), owned_(owned) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }

  HANDLE get() const { return handle_; }
  bool device() const { return device_; }
  bool open() const { return open_; }
  bool owned() const { return owned_; }
  void close() {
    if (open_ && owned_) {
      ::CloseHandle(handle_);
    }
    open_ = false;
  }

 private:
  HANDLE handle_;
  bool device_;
  bool owned_;
  bool open_ = true;
};

HANDLE openOrFail(const std::string& path, DWORD access, DWORD disposition) {
  const HANDLE handle = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    failOpen(path, ::GetLastError());
  }
  return handle;
}

// The user file is read and written by position. A handle that is no disk file (the console
// as CON, a device such as NUL or COM1, a pipe) cannot be, and is refused when it is opened,
// like a file that cannot be opened at all, rather than at the first record, after the log
// has been replaced.
// The user file's path, or with `fixed` one of the program's own names.
HANDLE openByPosition(const std::string& path, DWORD access, DWORD disposition,
                      bool fixed = false) {
  const HANDLE handle =
      fixed ? openFixed(path, access, disposition) : openOrFail(path, access, disposition);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    throw Failure(FailureKind::deviceIo,
                  "it is a pipe or a device, which cannot be read record by record");
  }
  return handle;
}

// Makes what was written durable. Consoles, pipes and the NUL device refuse it; there is
// nothing to make durable then.
void flushOrFail(const Handle& handle) {
  if (::FlushFileBuffers(handle.get())) {
    return;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_INVALID_HANDLE && error != ERROR_INVALID_FUNCTION &&
      error != ERROR_NOT_SUPPORTED) {
    fail(error, handle.device());
  }
}

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return position;
}

// Where a write goes: at the file pointer, or always at the file's end, as one append that a
// write of another process to the same file cannot come between.
enum class Writes { atPointer, atEnd };

// A handle as the raw file below a buffered input or output file.
class HandleFile final : public RawFile {
 public:
  // A handle that is not `owned` (standard output) is neither flushed nor closed.
  HandleFile(HANDLE handle, const StopFlag& stop, bool owned = true,
             Writes writes = Writes::atPointer)
      : handle_(std::make_shared<Handle>(handle, owned)), stop_(stop), writes_(writes) {}
  // One that another holder shares (the log's, with its LogFile): close() lets go of this
  // share, and the handle closes with the last one.
  HandleFile(std::shared_ptr<Handle> shared, const StopFlag& stop,
             Writes writes = Writes::atPointer)
      : handle_(std::move(shared)), stop_(stop), writes_(writes) {}

  // A stop ends the reading of a configuration that comes through a pipe or from a device,
  // whether it streams or waits, as it does on POSIX systems: before the next read, and during
  // one that waits, which the console's control handler cancels. Such a read is marked for it
  // before the stop is looked at, as the keyboard's is; a disk file's read is never marked.
  std::size_t read(std::span<unsigned char> buffer) override {
    DWORD got = 0;
    BOOL read = FALSE;
    DWORD error = ERROR_SUCCESS;
    {
      std::optional<RedirectedRead::Mark> mark;
      if (handle_->device()) {
        mark.emplace(ConsoleSession::redirectedRead());
      }
      if (stop_.raised()) {
        fail(ERROR_OPERATION_ABORTED, handle_->device());
      }
      read = ::ReadFile(handle_->get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                        nullptr);
      // Taken before the mark is cleared, which is a call of its own.
      if (!read) {
        error = ::GetLastError();
      }
    }
    // A pipe whose writer has gone has come to its end.
    if (!read && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
      fail(error, handle_->device());
    }
    return read ? got : 0;
  }

  Sent send(std::string_view bytes) override {
    const WindowsWriteOutcome outcome = writes_ == Writes::atEnd ? appendAll(handle_->get(), bytes)
                                                                 : writeAll(handle_->get(), bytes);
    Sent sent{outcome.sent, std::nullopt};
    if (!outcome.complete()) {
      sent.failure.emplace(failureFromWindowsError(outcome.error, handle_->device()),
                           systemText(outcome.error));
    }
    return sent;
  }

  void sync() override {
    if (handle_ && handle_->owned()) {
      flushOrFail(*handle_);
    }
  }

  FileIdentity identity() override {
    return handle_ && handle_->owned() && handle_->open() ? identityOf(handle_->get())
                                                          : FileIdentity{};
  }

  void close() override { handle_.reset(); }

 private:
  std::shared_ptr<Handle> handle_;
  const StopFlag& stop_;
  Writes writes_;
};

// The raw file of openAppend: each send is one append that stands whole or not at all. One that
// the file system cuts short (a full disk) is cut off again, unless the file grew behind it
// meanwhile: what another process added (a second night's line) is never cut.
class AppendFile final : public RawFile {
 public:
  AppendFile(HANDLE handle, const StopFlag& stop)
      : handle_(std::make_shared<Handle>(handle)), file_(handle_, stop, Writes::atEnd) {}

  std::size_t read(std::span<unsigned char> buffer) override { return file_.read(buffer); }

  Sent send(std::string_view bytes) override {
    LARGE_INTEGER before{};
    const bool measured = ::GetFileSizeEx(handle_->get(), &before) != 0;
    Sent sent = file_.send(bytes);
    LARGE_INTEGER after{};
    if (sent.failure && sent.count > 0 && measured && ::GetFileSizeEx(handle_->get(), &after) &&
        after.QuadPart == before.QuadPart + static_cast<LONGLONG>(sent.count) &&
        ::SetFilePointerEx(handle_->get(), before, nullptr, FILE_BEGIN) &&
        ::SetEndOfFile(handle_->get())) {
      sent.count = 0;
    }
    return sent;
  }

  void sync() override { file_.sync(); }
  FileIdentity identity() override { return file_.identity(); }
  void close() override {
    file_.close();
    handle_.reset();
  }

 private:
  std::shared_ptr<Handle> handle_;
  HandleFile file_;
};

// Reads and writes by position through OVERLAPPED offsets on a synchronous handle: each call
// names its own offset, so nothing depends on the file pointer, which other handles on the
// same file do not share anyway.
class WindowsSharedFile final : public SharedFile {
 public:
  explicit WindowsSharedFile(HANDLE handle) : handle_(handle) {}

  std::int64_t length() override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_.get(), &size)) {
      fail(::GetLastError(), handle_.device());
    }
    return static_cast<std::int64_t>(size.QuadPart);
  }

  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> buffer) override {
    std::size_t got = 0;
    while (got < buffer.size()) {
      OVERLAPPED position = at(offset + static_cast<std::int64_t>(got));
      DWORD read = 0;
      if (!::ReadFile(handle_.get(), buffer.data() + got, static_cast<DWORD>(buffer.size() - got),
                      &read, &position)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) {
          break;
        }
        fail(error, handle_.device());
      }
      if (read == 0) {
        break;
      }
      got += read;
    }
    return got;
  }

  void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t put = 0;
    while (put < bytes.size()) {
      OVERLAPPED position = at(offset + static_cast<std::int64_t>(put));
      DWORD written = 0;
      if (!::WriteFile(handle_.get(), bytes.data() + put, static_cast<DWORD>(bytes.size() - put),
                       &written, &position)) {
        fail(::GetLastError(), handle_.device());
      }
      if (written == 0) {
        fail(ERROR_DISK_FULL, handle_.device());
      }
      put += written;
    }
  }

  void sync() override { flushOrFail(handle_); }

  FileIdentity identity() override { return identityOf(handle_.get()); }

  void close() override { handle_.close(); }

 private:
  Handle handle_;
};

// One positioned read of a log: 0 at its end.
std::size_t readOnceAt(HANDLE handle, std::int64_t offset, std::span<unsigned char> buffer) {
  OVERLAPPED position = at(offset);
  DWORD got = 0;
  if (!::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, &position)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) {
      return 0;
    }
    fail(error, false);
  }
  return got;
}

// The lock that keeps a second run out of a folder: one byte far past any end the log will
// have, so that it never stands in the way of a reader or an editor of the file, which a lock
// on its bytes would. Windows does not tell who holds a lock.
OVERLAPPED lockPlace() {
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFFEu;
  place.OffsetHigh = 0x7FFFFFFFu;
  return place;
}

constexpr const char* kHeldReason =
    "another program holds its lock: another run of ratiomon in this folder, in a window of its "
    "own or started by a schedule (Windows does not tell which)";

// Whether a taken lock failed because another process holds it; a file system without locks
// (some network shares) answers that it cannot.
bool lockUnsupported(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

class WindowsLogFile final : public LogFile {
 public:
  WindowsLogFile(HANDLE handle, const StopFlag& stop)
      : handle_(std::make_shared<Handle>(handle)), stop_(stop) {}

  bool regular() override { return ::GetFileType(handle()) == FILE_TYPE_DISK; }

  FileIdentity identity() override { return identityOf(handle()); }

  bool lock() override {
    OVERLAPPED place = lockPlace();
    if (::LockFileEx(handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &place)) {
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
      throw Failure(FailureKind::permissionDenied, kHeldReason);
    }
    if (lockUnsupported(error)) {
      return false;
    }
    fail(error, false);
  }

  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    return readOnceAt(handle(), offset, buffer);
  }

  // The output shares this handle, the one that holds the lock: the lock goes with the last of
  // the two.
  std::unique_ptr<OutputFile> empty() override {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(handle(), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle())) {
      fail(::GetLastError(), false);
    }
    return handOver();
  }

  // Moved to its end once: only the run that holds the log's lock adds to the file.
  std::unique_ptr<OutputFile> append() override {
    const LARGE_INTEGER none{};
    if (!::SetFilePointerEx(handle(), none, nullptr, FILE_END)) {
      fail(::GetLastError(), false);
    }
    return handOver();
  }

 private:
  HANDLE handle() const { return handle_->get(); }

  std::unique_ptr<OutputFile> handOver() {
    return std::make_unique<BufferedOutputFile>(std::make_unique<HandleFile>(handle_, stop_));
  }

  std::shared_ptr<Handle> handle_;
  const StopFlag& stop_;
};

// Whether another process holds the log's lock, asked by taking it and letting it go at once:
// Windows has no question that leaves it untaken.
bool heldByAnother(HANDLE handle) {
  OVERLAPPED place = lockPlace();
  if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
    OVERLAPPED again = lockPlace();
    ::UnlockFileEx(handle, 0, 1, 0, &again);
    return false;
  }
  return ::GetLastError() == ERROR_LOCK_VIOLATION;
}

// A log looked at, not opened for writing: its identity, and for a disk file this user may
// read, a handle to read it and ask about its lock through.
class InspectedLog final : public LogFile {
 public:
  InspectedLog(FileIdentity identity, HANDLE handle)
      : identity_(std::move(identity)), handle_(handle) {}
  InspectedLog(const InspectedLog&) = delete;
  InspectedLog& operator=(const InspectedLog&) = delete;
  ~InspectedLog() override {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
  }

  bool regular() override {
    return identity_.kind == FileIdentity::Kind::regular ||
           identity_.kind == FileIdentity::Kind::none;
  }
  FileIdentity identity() override { return identity_; }
  bool lock() override {
    if (handle_ != INVALID_HANDLE_VALUE && heldByAnother(handle_)) {
      throw Failure(FailureKind::permissionDenied, kHeldReason);
    }
    return true;
  }
  std::size_t readAt(std::int64_t offset, std::span<unsigned char> buffer) override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      return 0;
    }
    return readOnceAt(handle_, offset, buffer);
  }
  std::unique_ptr<OutputFile> empty() override { return std::make_unique<DiscardedOutput>(); }
  std::unique_ptr<OutputFile> append() override { return std::make_unique<DiscardedOutput>(); }

 private:
  FileIdentity identity_;
  HANDLE handle_;
};

}  // namespace

WindowsFileSystem::WindowsFileSystem(const StopFlag& stop)
    : stop_(stop), start_(INVALID_HANDLE_VALUE) {
  startHere();
}

WindowsFileSystem::~WindowsFileSystem() {
  for (const HANDLE folder : folders_) {
    ::CloseHandle(folder);
  }
  if (start_ != INVALID_HANDLE_VALUE) {
    ::CloseHandle(start_);
  }
}

void WindowsFileSystem::startHere() {
  const HANDLE start = ::CreateFileA(".", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (start_ != INVALID_HANDLE_VALUE) {
    ::CloseHandle(start_);
  }
  start_ = start;
}

std::unique_ptr<InputFile> WindowsFileSystem::openInput(const std::string& path) {
  return std::make_unique<BufferedInputFile>(
      std::make_unique<HandleFile>(openFixed(path, GENERIC_READ, OPEN_EXISTING), stop_));
}

// Opened as it stands and only then emptied: CREATE_ALWAYS would empty a reparse point before
// it could be refused.
std::unique_ptr<OutputFile> WindowsFileSystem::createOutput(const std::string& path) {
  const HANDLE handle = openFixed(path, GENERIC_WRITE, OPEN_ALWAYS);
  LARGE_INTEGER size{};
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileSizeEx(handle, &size) &&
      size.QuadPart > 0 && !::SetEndOfFile(handle)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    fail(error, false);
  }
  return std::make_unique<BufferedOutputFile>(std::make_unique<HandleFile>(handle, stop_));
}

// Opened for writing as a whole, rather than for appending alone: a handle without
// GENERIC_WRITE cannot be flushed. Every write goes to the end of the file as one append
// (appendAll), so that two processes appending at once (two nightlies' lines) never write over
// each other's.
std::unique_ptr<OutputFile> WindowsFileSystem::openAppend(const std::string& path) {
  return std::make_unique<BufferedOutputFile>(
      std::make_unique<AppendFile>(openFixed(path, GENERIC_WRITE, OPEN_ALWAYS), stop_));
}

// A handle that is no disk file, and a log this user may write but not read, are created as
// ever, with neither a lock nor a look at what they held.
std::unique_ptr<LogFile> WindowsFileSystem::openLog(const std::string& path) {
  const HANDLE handle = tryOpenFixed(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED) {
      failOpen(path, error);
    }
    std::unique_ptr<OutputFile> output = createOutput(path);
    return std::make_unique<StreamLogFile>(std::move(output), FileIdentity{});
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    FileIdentity identity = identityOf(handle);
    ::CloseHandle(handle);
    return std::make_unique<StreamLogFile>(createOutput(path), std::move(identity));
  }
  return std::make_unique<WindowsLogFile>(handle, stop_);
}

std::unique_ptr<LogFile> WindowsFileSystem::inspectLog(const std::string& path) {
  const HANDLE handle = tryOpenFixed(path, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      return std::make_unique<InspectedLog>(FileIdentity{}, INVALID_HANDLE_VALUE);
    }
    // Not to be read: asked for its identity alone, as a run that may only write it finds it.
    const HANDLE attributes = tryOpenFixed(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (attributes == INVALID_HANDLE_VALUE) {
      return std::make_unique<InspectedLog>(FileIdentity{}, INVALID_HANDLE_VALUE);
    }
    FileIdentity identity = identityOf(attributes);
    ::CloseHandle(attributes);
    return std::make_unique<InspectedLog>(std::move(identity), INVALID_HANDLE_VALUE);
  }
  FileIdentity identity = identityOf(handle);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return std::make_unique<InspectedLog>(std::move(identity), INVALID_HANDLE_VALUE);
  }
  return std::make_unique<InspectedLog>(std::move(identity), handle);
}

std::unique_ptr<SharedFile> WindowsFileSystem::openShared(const std::string& path) {
  return std::make_unique<WindowsSharedFile>(
      openByPosition(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
}

std::unique_ptr<SharedFile> WindowsFileSystem::openReadOnly(const std::string& path) {
  return std::make_unique<WindowsSharedFile>(openByPosition(path, GENERIC_READ, OPEN_EXISTING));
}

std::unique_ptr<SharedFile> WindowsFileSystem::openFixedReadOnly(const std::string& path) {
  return std::make_unique<WindowsSharedFile>(
      openByPosition(path, GENERIC_READ, OPEN_EXISTING, true));
}

bool WindowsFileSystem::exists(const std::string& path) const {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WindowsFileSystem::oneFile(const std::string& path, const std::string& name) {
  if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    const std::optional<FileIdentity> atPath = identityAt(path);
    const std::optional<FileIdentity> atName = identityAt(name);
    return atPath && atName && atPath->kind == FileIdentity::Kind::regular &&
           atPath->sameFile(*atName);
  }
  if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
    return false;
  }
  // Nothing there: the file would be created under the path's last part, in its folder, which
  // the system takes in either case and without its trailing dots and spaces.
  const std::optional<FileIdentity> folder = identityAt(folderOf(path));
  const std::optional<FileIdentity> start =
      start_ != INVALID_HANDLE_VALUE ? identityOf(start_) : identityAt(".");
  if (!folder || !start || !folder->sameFile(*start)) {
    return false;
  }
  std::string last = path.substr(path.find_last_of("\\/:") + 1);
  while (!last.empty() && (last.back() == '.' || last.back() == ' ')) {
    last.pop_back();
  }
  return sameNameInEitherCase(last, name);
}

void WindowsFileSystem::checkCreateOutput(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    throw Failure(FailureKind::permissionDenied, kReparseReason);
  }
  checkOpenOrCreate(path);
}

void WindowsFileSystem::checkOpenShared(const std::string& path) {
  checkOpenOrCreate(path);
}

// The folder is taken as it stands, never through a reparse point, and held from then on
// without delete sharing: nobody can rename or remove it, and so put a junction in its place,
// while the program runs.
void WindowsFileSystem::makeFolder(const std::string& path) {
  if (!::CreateDirectoryA(path.c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      fail(error, false);
    }
  }
  const HANDLE folder = ::CreateFileA(
      path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    fail(::GetLastError(), false);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(folder, &information)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(folder);
    fail(error, false);
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    ::CloseHandle(folder);
    throw Failure(FailureKind::permissionDenied,
                  "it is a symbolic link, a junction or another reparse point, which is not "
                  "followed for the program's own folders: make it a folder of its own");
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(folder);
    fail(ERROR_DIRECTORY, false);
  }
  folders_.push_back(folder);
}

std::unique_ptr<OutputFile> WindowsFileSystem::createNew(const std::string& path) {
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return nullptr;
    }
    failOpen(path, error);
  }
  return std::make_unique<BufferedOutputFile>(std::make_unique<HandleFile>(handle, stop_));
}

// MOVEFILE_WRITE_THROUGH: the move is on the disk when it returns.
void WindowsFileSystem::replace(const std::string& from, const std::string& to) {
  if (!::MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail(::GetLastError(), false);
  }
}

void WindowsFileSystem::remove(const std::string& path) {
  if (!::DeleteFileA(path.c_str())) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      fail(error, false);
    }
  }
}

std::unique_ptr<OutputFile> outputOnHandle(HANDLE handle, const StopFlag& stop) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<HandleFile>(handle, stop, false));
}

}  // namespace ratiomon

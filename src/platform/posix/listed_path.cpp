#include "platform/posix/listed_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <climits>
#include <string_view>

namespace ratiomon {

#ifdef __linux__
// Linux gives such a file the next free number each time it reads the file in.
bool numbersWhileHeldOnly(int fd) {
  struct statfs volume {};
  if (::fstatfs(fd, &volume) != 0) {
    return false;
  }
  const auto type = static_cast<unsigned long>(volume.f_type);
  return type == MSDOS_SUPER_MAGIC || type == EXFAT_SUPER_MAGIC;
}

namespace {

// The name `folder` lists the file `wanted` under: the one it is stored with, whatever case or
// 8.3 name it was looked up by. Its number holds while it is looked for, as the file is open.
// Empty when the folder cannot be read or does not list it.
std::string listedName(int folder, const struct stat& wanted) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) {
    return {};
  }
  DIR* const entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return {};
  }
  std::string name;
  while (const struct dirent* entry = ::readdir(entries)) {
    const std::string_view candidate = entry->d_name;
    struct stat status {};
    if (candidate != "." && candidate != ".." &&
        ::fstatat(::dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        status.st_dev == wanted.st_dev && status.st_ino == wanted.st_ino) {
      name = candidate;
      break;
    }
  }
  ::closedir(entries);
  return name;
}

}  // namespace

// The path the system gives the open file, walked from / one name at a time while the file is
// open, so that it and the folders on its way keep their numbers meanwhile.
std::string listedPath(int fd, const struct stat& status) {
  if (!numbersWhileHeldOnly(fd)) {
    return {};
  }
  char link[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(self.c_str(), link, sizeof link);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link || link[0] != '/') {
    return {};
  }
  const std::string_view given(link, static_cast<std::size_t>(length));
  std::string path;
  int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::size_t from = 1;
  while (folder >= 0) {
    const std::size_t end = std::min(given.find('/', from), given.size());
    const std::string part(given.substr(from, end - from));
    struct stat reached {};
    std::string name = part;
    if (::fstatat(folder, part.c_str(), &reached, AT_SYMLINK_NOFOLLOW) != 0 ||
        (numbersWhileHeldOnly(folder) && (name = listedName(folder, reached)).empty())) {
      break;
    }
    path += "/" + name;
    if (end == given.size()) {
      ::close(folder);
      return reached.st_dev == status.st_dev && reached.st_ino == status.st_ino ? path
                                                                                : std::string();
    }
    const int next = ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    folder = next;
    from = end + 1;
  }
  if (folder >= 0) {
    ::close(folder);
  }
  return {};
}
#else
std::string listedPath(int, const struct stat&) {
  return {};
}

bool numbersWhileHeldOnly(int) {
  return false;
}
#endif

}  // namespace ratiomon

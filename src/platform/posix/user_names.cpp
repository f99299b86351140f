/*
 * Scans /etc/passwd afresh on each call; the first matching line wins.
 */
#include "platform/posix/user_names.h"

#include <fstream>

namespace ratiomon {

std::string userName(uid_t user) {
  std::ifstream users("/etc/passwd");
  const std::string uid = std::to_string(user);
  for (std::string line; std::getline(users, line);) {
    // name:password:uid:...
    const std::size_t first = line.find(':');
    // A missing colon is passed on as npos, because npos + 1 wraps to 0 and would search from the
    // line's start.
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    const std::size_t third = second == std::string::npos ? second : line.find(':', second + 1);
    if (third != std::string::npos && first > 0 &&
        line.compare(second + 1, third - second - 1, uid) == 0) {
      return line.substr(0, first);
    }
  }
  return "#" + uid;
}

}  // namespace ratiomon

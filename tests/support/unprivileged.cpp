/*
 * Runs test work as an ordinary user so that file permissions really apply, while the test process
 * keeps its own rights. asRunner forks, drops root in the child only, and carries the returned
 * string back through a pipe.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace ratiomon::testing {

bool runningAsRoot() {
  return ::geteuid() == 0;
}

void becomeUnprivileged() {
  if (!runningAsRoot()) {
    return;
  }
  // The user must change last: setgroups and setgid need root's rights, which setuid gives up for
  // good.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    ::_exit(125);
  }
}

void handToRunner(const std::string& folder) {
  if (!runningAsRoot()) {
    return;
  }
  auto give = [](const std::filesystem::path& path) {
    // lchown changes a symbolic link itself, so a link in the folder does not hand over its
    // target.
    if (::lchown(path.c_str(), kNobody, kNobody) != 0) {
      throw std::runtime_error("cannot give " + path.string() + " to nobody");
    }
  };
  give(folder);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    give(entry.path());
  }
}

std::string asRunner(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    ::close(channel[0]);
    becomeUnprivileged();
    const std::string result = work();
    std::size_t sent = 0;
    while (sent < result.size()) {
      const ssize_t n = ::write(channel[1], result.data() + sent, result.size() - sent);
      if (n <= 0) {
        ::_exit(124);
      }
      sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string result;
  char buffer[4096];
  ssize_t got;
  // Drains the pipe before waiting: a child whose result overfills the pipe would otherwise block
  // in write and never exit.
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
    result.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // This is the raw wait status, not the exit code: on Linux an exit with 125 reads as 32000.
    return "the child ended with status " + std::to_string(status);
  }
  return result;
}

}  // namespace ratiomon::testing

// Whole-program benchmark: records per second and peak resident memory of ratiomon over large
// generated boards, beside two floors measured over the same file in the same run: a loop that
// does nothing but the one positioned read per record the design allows, and `cat FILE`.
//
//   walk_benchmark RATIOMON MAKE_BOARD WORK_FOLDER [RECORDS...]
//
// Prints a Markdown table. Not a test: nothing here passes or fails on time.

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kRecordLength = 1170;

struct Measure {
  double seconds = 0;
  long peakKib = 0;
};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Runs a program to its end in `folder` with standard input from /dev/null and standard output
// either to /dev/null or to a pseudo-terminal whose other side is drained as a terminal would.
Measure runProgram(const std::vector<std::string>& argv, const std::string& folder, bool onPty) {
  int master = -1;
  int slave = -1;
  if (onPty) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      std::perror("openpty");
      std::exit(1);
    }
  }
  std::atomic<bool> done{false};
  std::thread drain;
  if (onPty) {
    drain = std::thread([&] {
      char buffer[65536];
      while (!done) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
          break;
        }
      }
    });
  }
  const double start = now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    const int null = open("/dev/null", O_RDWR);
    if (onPty) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
    } else {
      dup2(null, 0);
      dup2(null, 1);
    }
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = now() - start;
  if (onPty) {
    done = true;
    close(slave);
    close(master);
    drain.join();
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit 0 (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

// The floor the design allows: one positioned read per record and nothing else.
Measure readLoop(const std::string& path) {
  const double start = now();
  const int fd = open(path.c_str(), O_RDONLY);
  char record[kRecordLength];
  long records = 0;
  for (off_t at = 0;; at += static_cast<off_t>(kRecordLength)) {
    if (pread(fd, record, sizeof record, at) != static_cast<ssize_t>(sizeof record)) {
      break;
    }
    ++records;
  }
  close(fd);
  return {now() - start, records};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Run>
Measure best(Run run, int times = 5) {
  std::vector<double> seconds;
  long peak = 0;
  for (int i = 0; i < times; ++i) {
    const Measure m = run();
    seconds.push_back(m.seconds);
    peak = std::max(peak, m.peakKib);
  }
  return {median(seconds), peak};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: walk_benchmark RATIOMON MAKE_BOARD WORK_FOLDER [RECORDS...]\n");
    return 2;
  }
  // The runs happen inside the work folder, so every path is made absolute first.
  auto absolute = [](const char* path) {
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) {
      std::perror(path);
      std::exit(2);
    }
    std::string text = resolved;
    std::free(resolved);
    return text;
  };
  const std::string ratiomon = absolute(argv[1]);
  const std::string makeBoard = absolute(argv[2]);
  const std::string folder = absolute(argv[3]);
  std::vector<long> sizes;
  for (int i = 4; i < argc; ++i) {
    sizes.push_back(std::atol(argv[i]));
  }
  if (sizes.empty()) {
    sizes = {1000, 100000, 1000000};
  }

  struct Mix {
    const char* name;
    const char* config;
  };
  // The same board under three rule sets: nothing fires, everything fires, the usual settings.
  const Mix mixes[] = {
      {"(a) no record changed", "USERS.DAT\r\nNOTE\r\n-1\r\n10\r\n-32768\r\n50\r\n"},
      {"(b) every record changed", "USERS.DAT\r\nNOTE\r\n0\r\n10\r\n32767\r\n99999\r\n"},
      {"(c) realistic mix", "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n"},
  };

  std::printf(
      "| records | case | ratiomon, no terminal | records/s | peak RSS | on a pty | pty / no "
      "terminal | read loop | walk / read loop | cat | walk / cat |\n");
  std::printf("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (long records : sizes) {
    const std::string board = folder + "/USERS.DAT";
    const std::string make =
        makeBoard + " large " + board + " " + std::to_string(records) + " 7 10 30";
    if (std::system(make.c_str()) != 0) {
      return 1;
    }
    const int times = records >= 1000000 ? 3 : 5;
    const Measure floor = best([&] { return readLoop(board); }, times);
    const Measure cat = best(
        [&] {
          return runProgram({"/bin/sh", "-c", "cat USERS.DAT > /dev/null"}, folder, false);
        },
        times);
    for (const Mix& mix : mixes) {
      writeText(folder + "/RATIOMON.CFG", mix.config);
      const Measure plain = best([&] { return runProgram({ratiomon}, folder, false); }, times);
      const Measure pty = best([&] { return runProgram({ratiomon}, folder, true); }, times);
      std::printf(
          "| %ld | %s | %.3f s | %.0f | %.1f MiB | %.3f s | %.2fx | %.3f s | %.2fx | %.3f s | "
          "%.2fx |\n",
          records, mix.name, plain.seconds, static_cast<double>(records) / plain.seconds,
          static_cast<double>(std::max(plain.peakKib, pty.peakKib)) / 1024.0, pty.seconds,
          pty.seconds / plain.seconds, floor.seconds, plain.seconds / floor.seconds, cat.seconds,
          plain.seconds / cat.seconds);
      std::fflush(stdout);
    }
  }
  return 0;
}

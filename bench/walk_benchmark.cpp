// Whole-program benchmark: records per second and peak resident memory of ratiomon over large
// generated boards, beside the floors its design allows, measured over the same file in the
// same run: a loop that does nothing but one positioned read per record; for a walk that
// changes every record, a loop that does what the run must: for each 256 records, one
// positioned read of each, their journal entries written and the journal synced, then for each
// one write of an entry line to a log, one seek for the file's length and one positioned write
// of the same bytes, with the log synced before the first write back and the log, the file and
// the journal's end mark synced at the end (and, for the cost of the journal and of the log,
// the loop without the journal and the loop of a read and a write alone); the read loop again
// as a process of its own, whose start and end any program pays; and `cat FILE`.
//
//   walk_benchmark [--count-syncs IO_FAULTS_LIBRARY] RATIOMON MAKE_BOARD WORK_FOLDER [RECORDS...]
//
// With --count-syncs, the walk that changes every record is run once more, not timed, with the
// tests' preloaded library (tests/preload/io_faults.cpp) naming each file it makes durable, and
// the syncs are counted by file.
//
// The runs that are compared are interleaved, one of each in turn, and each figure is the
// median of its runs, so that a machine busy with other work disturbs them alike. Prints a
// Markdown table, then the ratios the design is held to and the costs of its parts. Not a test:
// nothing here passes or fails on time.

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
#include <functional>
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
// either to /dev/null or to a pseudo-terminal whose other side is drained as a terminal would;
// on the pseudo-terminal standard input is the terminal as well.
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

// The floors the design allows: one positioned read per record and nothing else; when every
// record is written back, one positioned write of the same bytes after each read and the file
// made durable at the end; with the entry line sent to a log ahead of each write back, one write
// of about 80 bytes to the log and one seek to the end for the file's length more per record,
// both files made durable at the end; and the floor of the walk as it is now, with a journal
// ahead of the log: each 256 records read ahead, their entries written to the journal and the
// journal synced before any of them is written back, and the log synced before the first write
// back; at the end the journal's end mark after the file's sync, and synced.
enum class Floor { read, readWrite, writeAhead, journal };

constexpr std::size_t kBatch = 256;         // changed records per journal sync
constexpr std::size_t kJournalEntry = 117;  // a journal entry's bytes
constexpr std::size_t kJournalHeader = 100;
constexpr std::size_t kJournalEnd = 14;

void writeOrExit(int fd, const void* bytes, std::size_t length, const std::string& what) {
  if (write(fd, bytes, length) != static_cast<ssize_t>(length)) {
    std::perror(what.c_str());
    std::exit(1);
  }
}

Measure recordLoop(const std::string& path, Floor floor) {
  const double start = now();
  const int fd = open(path.c_str(), floor == Floor::read ? O_RDONLY : O_RDWR);
  int log = -1;
  int journal = -1;
  if (floor == Floor::writeAhead || floor == Floor::journal) {
    log = open((path + ".floor-log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const std::vector<char> journalBytes(kBatch * kJournalEntry, 'J');
  if (floor == Floor::journal) {
    journal = open((path + ".floor-jnl").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    fdatasync(journal);
    writeOrExit(journal, journalBytes.data(), kJournalHeader, path);
  }
  // An entry line's length: 16 bytes of name, the kind, four numbers and their labels.
  static const char kEntry[] =
      "NIGHT OWL            LEECH OLDSEC: 30  NEWSEC: 10  #DL: 15  #UL: 0 \r\n";
  const std::size_t batch = floor == Floor::journal ? kBatch : 1;
  std::vector<char> records(batch * kRecordLength);
  bool logSynced = false;
  for (off_t at = 0;;) {
    std::size_t held = 0;
    while (held < batch && pread(fd, records.data() + held * kRecordLength, kRecordLength,
                                 at + static_cast<off_t>(held * kRecordLength)) ==
                               static_cast<ssize_t>(kRecordLength)) {
      ++held;
    }
    if (held == 0) {
      break;
    }
    if (floor != Floor::read) {
      if (floor == Floor::journal) {
        writeOrExit(journal, journalBytes.data(), held * kJournalEntry, path);
        fdatasync(journal);
        if (!logSynced) {
          fdatasync(log);
          logSynced = true;
        }
      }
      for (std::size_t i = 0; i < held; ++i) {
        const off_t offset = at + static_cast<off_t>(i * kRecordLength);
        if (log >= 0) {
          writeOrExit(log, kEntry, sizeof kEntry - 1, path);
          if (lseek(fd, 0, SEEK_END) < offset + static_cast<off_t>(kRecordLength)) {
            std::perror(path.c_str());
            std::exit(1);
          }
        }
        if (pwrite(fd, records.data() + i * kRecordLength, kRecordLength, offset) !=
            static_cast<ssize_t>(kRecordLength)) {
          std::perror(path.c_str());
          std::exit(1);
        }
      }
    }
    at += static_cast<off_t>(held * kRecordLength);
  }
  if (log >= 0) {
    fdatasync(log);
    close(log);
  }
  if (floor != Floor::read) {
    fdatasync(fd);
  }
  if (journal >= 0) {
    writeOrExit(journal, journalBytes.data(), kJournalEnd, path);
    fdatasync(journal);
    close(journal);
  }
  close(fd);
  return {now() - start, 0};
}

// One run of ratiomon in `folder`, not timed, with `library` preloaded to name every file it
// makes durable: the syncs by file, in the order each file was first synced ("folder" for a
// folder's fsync after a file was created in it).
std::vector<std::pair<std::string, int>> countSyncs(const std::string& ratiomon,
                                                    const std::string& folder,
                                                    const std::string& library) {
  const std::string trace = folder + "/syncs.trace";
  std::remove(trace.c_str());
  setenv("LD_PRELOAD", library.c_str(), 1);
  setenv("RATIOMON_FAULTS_SYNC_TRACE", trace.c_str(), 1);
  runProgram({ratiomon}, folder, false);
  unsetenv("RATIOMON_FAULTS_SYNC_TRACE");
  unsetenv("LD_PRELOAD");
  std::vector<std::pair<std::string, int>> counts;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::string name =
        line.starts_with("fsync ") ? "folder" : line.substr(line.find_last_of('/') + 1);
    const auto known = std::find_if(counts.begin(), counts.end(),
                                    [&name](const auto& count) { return count.first == name; });
    if (known == counts.end()) {
      counts.emplace_back(name, 1);
    } else {
      ++known->second;
    }
  }
  std::remove(trace.c_str());
  return counts;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs each contender once in turn, `times` rounds after one round that is not counted (it
// brings the file into the page cache and, for a walk that changes records, leaves the file
// as every counted run will find it). The medians, and the highest peak memory, come back in
// the order given.
std::vector<Measure> interleaved(const std::vector<std::function<Measure()>>& contenders,
                                 int times) {
  std::vector<std::vector<double>> seconds(contenders.size());
  std::vector<Measure> result(contenders.size());
  for (int round = 0; round <= times; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      const Measure m = contenders[i]();
      if (round > 0) {
        seconds[i].push_back(m.seconds);
        result[i].peakKib = std::max(result[i].peakKib, m.peakKib);
      }
    }
  }
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    result[i].seconds = median(seconds[i]);
  }
  return result;
}

std::string mib(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
  return text;
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string ratio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", a / b);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // The read loop alone in a process of its own, for the floor that includes what starting and
  // ending any program costs.
  if (argc == 3 && std::string(argv[1]) == "--read-loop") {
    recordLoop(argv[2], Floor::read);
    return 0;
  }
  std::string syncLibrary;
  if (argc >= 3 && std::string(argv[1]) == "--count-syncs") {
    syncLibrary = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: walk_benchmark [--count-syncs IO_FAULTS_LIBRARY] RATIOMON MAKE_BOARD "
                 "WORK_FOLDER [RECORDS...]\n");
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
  const std::string self = absolute("/proc/self/exe");
  if (!syncLibrary.empty()) {
    syncLibrary = absolute(syncLibrary.c_str());
  }
  std::vector<long> sizes;
  for (int i = 4; i < argc; ++i) {
    sizes.push_back(std::atol(argv[i]));
  }
  if (sizes.empty()) {
    sizes = {1000, 100000, 300000, 1000000};
  }

  struct Mix {
    const char* name;
    const char* config;
    // make_board's leech and uploader shares of the board the mix runs over.
    const char* board;
    bool changesEveryRecord;
  };
  // Rules that change nothing (the leech rule off, and a leech level no record holds), rules
  // that change every record in every run (a board of leeches only, all put to the leech level
  // each time), and the usual settings over a board of 10 % leeches and 30 % uploaders.
  const Mix mixes[] = {
      {"(a) no record changed", "USERS.DAT\r\nNOTE\r\n-1\r\n-100\r\n-50\r\n50\r\n", "10 30", false},
      {"(b) every record changed", "USERS.DAT\r\nNOTE\r\n0\r\n10\r\n32767\r\n99999\r\n", "100 0",
       true},
      {"(c) realistic mix", "USERS.DAT\r\nUPLOAD TO RAISE YOUR ACCESS\r\n10\r\n10\r\n20\r\n50\r\n",
       "10 30", false},
  };

  std::printf(
      "| records | case | ratiomon, no terminal | records/s | peak RSS | on a pty | pty / no "
      "terminal | floor | walk / floor | cat | walk / cat |\n");
  std::printf("|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  struct Goal {
    std::string what;
    std::string figure;
  };
  std::vector<Goal> goals;
  for (long records : sizes) {
    const int times = records >= 1000000 ? 3 : 5;
    for (const Mix& mix : mixes) {
      const std::string board = folder + "/USERS.DAT";
      const std::string make =
          makeBoard + " large " + board + " " + std::to_string(records) + " 7 " + mix.board;
      if (std::system(make.c_str()) != 0) {
        return 1;
      }
      writeText(folder + "/RATIOMON.CFG", mix.config);
      const Floor floorKind = mix.changesEveryRecord ? Floor::journal : Floor::read;
      const std::vector<Measure> m = interleaved(
          {
              [&] { return recordLoop(board, floorKind); },
              [&] { return runProgram({ratiomon}, folder, false); },
              [&] { return runProgram({ratiomon}, folder, true); },
              [&] {
                return runProgram({"/bin/sh", "-c", "cat USERS.DAT > /dev/null"}, folder, false);
              },
              // The floors without the journal, and without the log ahead as well, for the cost
              // of each.
              [&] {
                return mix.changesEveryRecord ? recordLoop(board, Floor::readWrite) : Measure{};
              },
              [&] {
                return mix.changesEveryRecord ? recordLoop(board, Floor::writeAhead) : Measure{};
              },
              [&] {
                return mix.changesEveryRecord
                           ? Measure{}
                           : runProgram({self, "--read-loop", board}, folder, false);
              },
          },
          times);
      const Measure& floor = m[0];
      const Measure& plain = m[1];
      const Measure& pty = m[2];
      const Measure& cat = m[3];
      const Measure& readWriteFloor = m[4];
      const Measure& logAheadFloor = m[5];
      const Measure& readProcess = m[6];
      std::printf(
          "| %ld | %s | %s | %.0f | %s | %s | %s | %s%s | %s | %s | %s |\n", records, mix.name,
          secondsText(plain.seconds).c_str(), static_cast<double>(records) / plain.seconds,
          mib(std::max(plain.peakKib, pty.peakKib)).c_str(), secondsText(pty.seconds).c_str(),
          ratio(pty.seconds, plain.seconds).c_str(), secondsText(floor.seconds).c_str(),
          mix.changesEveryRecord ? " (read+journal+log+length+write)" : " (read)",
          ratio(plain.seconds, floor.seconds).c_str(), secondsText(cat.seconds).c_str(),
          ratio(plain.seconds, cat.seconds).c_str());
      std::fflush(stdout);
      const std::string at = std::to_string(records) + " records";
      if (mix.changesEveryRecord) {
        goals.push_back(
            {"every record changed, against its floor with the journal (pread, "
             "journal entries and a sync per 256 records, log write, lseek, "
             "pwrite), " +
                 at,
             ratio(plain.seconds, floor.seconds)});
        goals.push_back(
            {"that floor against the loop without the journal (the cost of the "
             "journal), " +
                 at,
             ratio(floor.seconds, logAheadFloor.seconds) + " (" +
                 secondsText(logAheadFloor.seconds) + ")"});
        goals.push_back(
            {"the loop without the journal against the pread + pwrite loop (the cost of the log "
             "ahead and the length check), " +
                 at,
             ratio(logAheadFloor.seconds, readWriteFloor.seconds) + " (" +
                 secondsText(readWriteFloor.seconds) + ")"});
        goals.push_back({"every record changed, against the pread + pwrite loop, " + at,
                         ratio(plain.seconds, readWriteFloor.seconds)});
        if (!syncLibrary.empty()) {
          std::string figure;
          int total = 0;
          for (const auto& [name, count] : countSyncs(ratiomon, folder, syncLibrary)) {
            figure += (figure.empty() ? "" : ", ") + name + " " + std::to_string(count);
            total += count;
          }
          goals.push_back({"syncs of a run that changes " + at +
                               " (by file; one journal sync "
                               "per 256 changed records is " +
                               std::to_string((records + 255) / 256) + ")",
                           std::to_string(total) + ": " + figure});
        }
      } else if (&mix == &mixes[0]) {
        goals.push_back(
            {"unchanged walk, against a pread loop, " + at, ratio(plain.seconds, floor.seconds)});
        goals.push_back(
            {"unchanged walk, against the pread loop as a process of its own (its "
             "start and end included), " +
                 at,
             ratio(plain.seconds, readProcess.seconds) + " (" + secondsText(readProcess.seconds) +
                 ")"});
        goals.push_back({"unchanged walk on a pty, against the walk off a terminal, " + at,
                         ratio(pty.seconds, plain.seconds)});
      }
    }
  }
  std::printf(
      "\nGoals: unchanged walk <= 1.20x its floor, on a pty <= 1.15x the walk off a "
      "terminal, every record changed <= 1.30x its floor with the journal.\n\n");
  for (const Goal& goal : goals) {
    std::printf("- %s: %s\n", goal.what.c_str(), goal.figure.c_str());
  }
  return 0;
}

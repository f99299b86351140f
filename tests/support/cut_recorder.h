#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace ratiomon::testing {

// A file system for a run that a power cut may stop at any moment. It records every change the
// run makes to each file (a write, a truncation, a creation) as the file's bytes after it, and
// every sync, and then tells every state a disk could hold after a cut at any moment of the run:
// per file, any of its versions since its last sync (a prefix of its writes), and any of them
// with one page of 512 or 4096 bytes as another of those versions had it (the page of a later
// write that reached the disk first, or of the last one that did not). A file that was synced
// holds at least what it held then; a name, once created, stays (the system's file system syncs
// the folder when an open creates a file). The run sees the files of `files` through files().
class CutRecorder {
 public:
  using Folder = std::map<std::string, std::string>;  // the files by name; absent: no file

  explicit CutRecorder(MemoryFileSystem& files);

  FileSystem& files() { return faulty_; }

  // To be called once the run is over: its last change is recorded.
  void finish();

  // Every state of the folder a cut could leave, each once: for each moment of the run, each
  // state of one file with every other file as its last sync left it, and with every other file
  // as the run had written it by then. `pageSizes` are the pages a disk may write out of order.
  std::vector<Folder> states(const std::vector<std::size_t>& pageSizes = {512, 4096}) const;

  // How many moments the run had: one after each call it made of its files, and one more after
  // each sync, between its write and its durability.
  std::size_t moments() const { return moment_; }

 private:
  struct Version {
    std::size_t moment;                // the first moment at which the file held it
    std::optional<std::string> bytes;  // nothing: no file
  };
  struct History {
    std::vector<Version> versions;
    std::vector<std::size_t> syncs;  // the moments right after each sync
  };

  // Notes what the last call changed, before the next one is made.
  void capture();

  MemoryFileSystem& inner_;
  FaultyFileSystem faulty_;
  std::map<std::string, History> histories_;
  std::optional<FaultyFileSystem::Call> pending_;  // the call made last, not yet captured
  std::size_t moment_ = 0;
};

}  // namespace ratiomon::testing

#include "support/cut_recorder.h"

#include <algorithm>
#include <functional>
#include <set>

namespace ratiomon::testing {

namespace {

using Operation = FaultyFileSystem::Operation;

bool syncs(Operation operation) {
  return operation == Operation::sync || operation == Operation::syncOutput ||
         operation == Operation::closeOutput;
}

// `base` with the page at `at` of `pageSize` bytes as `other` holds it, as far as it holds
// any of it (a page a truncation took away holds nothing to land); `base` keeps its length.
std::string withPage(const std::string& base, const std::string& other, std::size_t at,
                     std::size_t pageSize) {
  std::string result = base;
  for (std::size_t i = at; i < at + pageSize && i < result.size() && i < other.size(); ++i) {
    result[i] = other[i];
  }
  return result;
}

}  // namespace

CutRecorder::CutRecorder(MemoryFileSystem& files) : inner_(files), faulty_(files, {}) {
  // Every file the folder holds at the start was durable before the run.
  for (const char* name :
       {"RATIOMON.CFG", "USERS.DAT", "RATIOMON.LOG", "RATIOUNF.LOG", "RATIOMON.JNL", "RATIOUNF.JNL",
        "RATIOUND.JNL", "RATIOMND.LOG", "RATIOUND.LOG"}) {
    History& history = histories_[name];
    std::optional<std::string> bytes;
    if (inner_.exists(name)) {
      bytes = inner_.get(name);
    }
    history.versions.push_back({0, bytes});
    history.syncs.push_back(0);
  }
  faulty_.onCall = [this](const FaultyFileSystem::Call& call) {
    capture();
    pending_ = call;
  };
}

void CutRecorder::capture() {
  if (!pending_) {
    return;
  }
  ++moment_;
  for (auto& [name, history] : histories_) {
    std::optional<std::string> now;
    if (inner_.exists(name)) {
      now = inner_.get(name);
    }
    if (now != history.versions.back().bytes) {
      // A name the run creates is durable at once: the open synced the folder.
      if (!history.versions.back().bytes && now) {
        history.syncs.push_back(moment_);
      }
      history.versions.push_back({moment_, now});
    }
  }
  // A sync sends what is buffered and then makes it durable: a cut can come between the two,
  // so the durability is a moment of its own.
  if (syncs(pending_->operation)) {
    ++moment_;
    histories_[pending_->path].syncs.push_back(moment_);
  }
  pending_.reset();
}

void CutRecorder::finish() {
  capture();
}

std::vector<CutRecorder::Folder> CutRecorder::states(
    const std::vector<std::size_t>& pageSizes) const {
  std::vector<Folder> states;
  std::set<std::size_t> seen;
  const auto add = [&](const Folder& folder) {
    std::size_t hash = 0;
    for (const auto& [name, bytes] : folder) {
      hash =
          hash * 1000003u ^ std::hash<std::string>{}(name) ^ (std::hash<std::string>{}(bytes) << 1);
    }
    if (seen.insert(hash).second) {
      states.push_back(folder);
    }
  };
  for (std::size_t cut = 0; cut <= moment_; ++cut) {
    // Per file: what it held at its last sync before the cut, every version since, and what it
    // held at the cut.
    std::map<std::string, std::vector<const Version*>> since;
    Folder durable;
    Folder latest;
    for (const auto& [name, history] : histories_) {
      std::size_t synced = 0;
      for (const std::size_t moment : history.syncs) {
        synced = moment <= cut ? std::max(synced, moment) : synced;
      }
      std::vector<const Version*>& versions = since[name];
      for (std::size_t i = 0; i < history.versions.size(); ++i) {
        const bool last =
            i + 1 == history.versions.size() || history.versions[i + 1].moment > synced;
        if (history.versions[i].moment > cut) {
          break;
        }
        if (history.versions[i].moment > synced || last) {
          versions.push_back(&history.versions[i]);
        }
      }
      if (versions.front()->bytes) {
        durable[name] = *versions.front()->bytes;
      }
      if (versions.back()->bytes) {
        latest[name] = *versions.back()->bytes;
      }
    }
    for (const auto& [name, versions] : since) {
      // The states this one file could be in.
      std::vector<std::optional<std::string>> own;
      for (const Version* version : versions) {
        own.push_back(version->bytes);
      }
      // Any version with one page as any other version holds it: a page of a later write that
      // reached the disk before the earlier ones, or one of a write that did not reach it.
      for (const Version* base : versions) {
        for (const Version* other : versions) {
          if (base == other || !base->bytes || !other->bytes) {
            continue;
          }
          for (const std::size_t page : pageSizes) {
            for (std::size_t at = 0; at < base->bytes->size(); at += page) {
              std::string mixed = withPage(*base->bytes, *other->bytes, at, page);
              if (mixed != *base->bytes) {
                own.push_back(std::move(mixed));
              }
            }
          }
        }
      }
      for (const Folder* others : {&durable, &latest}) {
        for (const std::optional<std::string>& state : own) {
          Folder folder = *others;
          folder.erase(name);
          if (state) {
            folder[name] = *state;
          }
          add(folder);
        }
      }
    }
  }
  return states;
}

}  // namespace ratiomon::testing

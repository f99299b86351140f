#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/journal_end.h"
#include "files/journal_entry.h"
#include "files/journal_header.h"
#include "platform/contracts/file_system.h"

namespace ratiomon {

// A journal as it is written ahead of the changes it names: begun with its header, entries
// added a batch at a time and made durable before any change of the batch is made, and ended,
// once those changes are durable themselves, with the end mark. Each journal replaces the one
// before it in its file. Failures raise Failure.
class JournalFile {
 public:
  // The run's journal, beside its log, and the undo's.
  static constexpr const char* kRunFileName = "RATIOMON.JNL";
  static constexpr const char* kUndoFileName = "RATIOUND.JNL";
  // Where an unfinished journal is kept once it has been mended, each after the last, never
  // emptied: the journals of nights a cut left unfinished, as RATIOUNF.LOG keeps their logs.
  static constexpr const char* kKeptFileName = "RATIOUNF.JNL";

  JournalFile(FileSystem& files, std::string name) : files_(files), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Creates or empties the file and makes that durable before anything else is written, so that
  // no page of the journal it replaces can come back among the new one's after a power cut;
  // then takes the header.
  void begin(const JournalHeader& header);

  bool isOpen() const { return file_ != nullptr; }

  // Takes an entry; it is in the file, and durable, once sync() has returned.
  void add(const JournalEntry& entry);

  // Makes every entry taken so far durable.
  void sync();

  // How many entries have been taken.
  std::uint32_t entries() const { return entries_; }

  // Writes the end mark, makes it durable and closes the file: called only once the changes the
  // entries name are durable. `carriedOut` counts the first entries whose changes were made.
  void finish(std::uint32_t carriedOut);

  // Drops the journal as it stands, without failing and without an end mark: for the path
  // where a failure has already been reported, or where the changes may not be durable.
  void abandon() { file_.reset(); }

 private:
  FileSystem& files_;
  std::string name_;
  std::unique_ptr<OutputFile> file_;
  std::uint32_t seal_ = 0;
  std::uint32_t entries_ = 0;
};

}  // namespace ratiomon

/*
 * Each check sets up a fresh temporary folder, acts on it through a FileSystem from the factory,
 * and then mostly compares the bytes on disk as TempDir reads them, so that a file system that
 * misreports its own writes is still caught. Apart from the check of the stop, which raises a flag
 * of its own, the checks hand the factory one shared flag that stays down. They share no other
 * state and can run in any order.
 */
#include "support/file_system_contract.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/failure.h"
#include "support/temp_dir.h"

namespace ratiomon::testing {

namespace {

// Never raised.
const StopFlag kNoStop;

}  // namespace

void FileSystemContract::readOnlyOpenNeverCreatesAndNeverWrites() const {
  TempDir dir;
  const auto files = make_(kNoStop);
  EXPECT_THROW(files->openReadOnly(dir.file("MISSING.DAT")), Failure);
  EXPECT_FALSE(TempDir::exists(dir.file("MISSING.DAT")));

  TempDir::write(dir.file("USERS.DAT"), "0123456789");
  auto file = files->openReadOnly(dir.file("USERS.DAT"));
  std::array<std::uint8_t, 4> buffer{};
  // The file has ten bytes, so a read of four at offset 8 gets the two that are left, '8' and '9':
  // a short count at the end is a result, not a failure.
  EXPECT_EQ(file->readAt(8, buffer), 2u);
  EXPECT_EQ(buffer[0], '8');
  const std::array<std::uint8_t, 2> bytes{'x', 'y'};
  EXPECT_THROW(file->writeAt(0, bytes), Failure);
  // Closed before the comparison, so that a write held back until the close would show in it.
  file->close();
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), "0123456789");
}

void FileSystemContract::logIsCreatedOrEmptiedAndComplete() const {
  TempDir dir;
  const std::string path = dir.file("RATIOMON.LOG");
  TempDir::write(path, "an older and longer log\r\n");
  const auto files = make_(kNoStop);
  auto log = files->createOutput(path);
  log->write("HEAD\r\n");
  log->write(std::string(70000, 'L'));  // past the buffer: part of it goes out before close
  log->close();
  // A close that sent the buffer again would lengthen the file and fail the comparison below.
  log->close();
  EXPECT_EQ(TempDir::read(path), "HEAD\r\n" + std::string(70000, 'L'));

  auto input = files->openInput(path);
  EXPECT_EQ(input->readByte(), 'H');
}

void FileSystemContract::lineWrittenNowIsInTheFileBeforeTheClose() const {
  TempDir dir;
  const std::string path = dir.file("RATIOMON.LOG");
  const auto files = make_(kNoStop);
  auto log = files->createOutput(path);
  log->write("HEAD\r\n");
  // Six bytes do not fill the buffer, so the file is there but still empty.
  EXPECT_EQ(TempDir::read(path), "") << "buffered";
  log->writeNow("ENTRY\r\n");
  EXPECT_EQ(TempDir::read(path), "HEAD\r\nENTRY\r\n");
  log->write("SUMMARY\r\n");
  EXPECT_EQ(TempDir::read(path), "HEAD\r\nENTRY\r\n");
  log->close();
  EXPECT_EQ(TempDir::read(path), "HEAD\r\nENTRY\r\nSUMMARY\r\n");
}

void FileSystemContract::stopEndsTheReadingOfAFileBeforeItsNextRead() const {
  TempDir dir;
  const std::string path = dir.file("RATIOMON.CFG");
  // More than one read of 4096 bytes and less than two: 904 bytes stay in the file after the
  // first, so the last readByte below needs the file again and does not just meet its end.
  TempDir::write(path, std::string(5000, 'x'));
  StopFlag stopped;
  const auto stoppable = make_(stopped);
  auto input = stoppable->openInput(path);
  EXPECT_EQ(input->readByte(), 'x');
  stopped.raise();
  // The byte taken before the stop filled the buffer; these are the other 4095 of it, given out
  // although the flag is up.
  for (int taken = 1; taken < 4096; ++taken) {
    ASSERT_EQ(input->readByte(), 'x') << "the bytes already read, at " << taken;
  }
  EXPECT_THROW(input->readByte(), Failure);
}

void FileSystemContract::aNewFileNeverGoesOverAFile() const {
  TempDir dir;
  const std::string path = dir.file("2027-01-03.OUT");
  const auto files = make_(kNoStop);
  auto made = files->createNew(path);
  ASSERT_TRUE(made);
  made->write("the night's output\r\n");
  made->close();
  // A taken name is answered with an empty pointer, not with a Failure.
  EXPECT_FALSE(files->createNew(path)) << "the name is taken";
  EXPECT_EQ(TempDir::read(path), "the night's output\r\n");
}

void FileSystemContract::aLineIsAddedBehindTheLast() const {
  TempDir dir;
  const std::string path = dir.file("NIGHTS.TXT");
  const auto files = make_(kNoStop);
  // Opened anew for each line: the first round creates the file, the second has to start at byte
  // 7, behind "FIRST\r\n", and not at 0.
  for (const char* night : {"FIRST\r\n", "SECOND\r\n"}) {
    auto nights = files->openAppend(path);
    nights->write(night);
    nights->close();
  }
  EXPECT_EQ(TempDir::read(path), "FIRST\r\nSECOND\r\n");
}

void FileSystemContract::oneFileTellsTheUserFileFromTheFixedFiles(bool windowsNames) const {
  TempDir dir;
  TempDir::write(dir.file("RATIOMON.LOG"), "a log\r\n");
  TempDir::write(dir.file("USERS.DAT"), "the users");
  // The two names have nothing in common, so only a comparison of the files themselves can find
  // them to be one.
  std::filesystem::create_hard_link(dir.file("USERS.DAT"), dir.file("RATIOUNF.LOG"));
  std::filesystem::create_directory(dir.file("SUB"));
  // The file system takes the folder it is made in for its start folder.
  struct InFolder {
    // The folder changes for the whole process, so the old one is kept for the destructor. As
    // inFolder is declared after dir, it goes first, and the process has left the folder by the
    // time dir goes.
    explicit InFolder(const std::string& folder) : before(std::filesystem::current_path()) {
      std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(before); }
    std::filesystem::path before;
  } inFolder(dir.path());
  // Has to come after inFolder: made earlier, it would look for the bare names in the folder the
  // test was started in.
  const auto files = make_(kNoStop);
  struct Case {
    std::string path;
    const char* name;
    bool oneFile;
  };
  const Case cases[] = {
      {"RATIOMON.LOG", "RATIOMON.LOG", true},
      {dir.file("RATIOMON.LOG"), "RATIOMON.LOG", true},
      {"USERS.DAT", "RATIOMON.LOG", false},
      {"USERS.DAT", "RATIOUNF.LOG", true},   // a second name of the same file
      {"USERS.DAT", "RATIOMON.JNL", false},  // nothing there
      {"SUB", "SUB", false},                 // a folder is no user file
      // Nothing at the path: the file a run would create there.
      {"RATIOMON.JNL", "RATIOMON.JNL", true},
      {"./RATIOMON.JNL", "RATIOMON.JNL", true},
      {"SUB/../RATIOMON.JNL", "RATIOMON.JNL", true},
      {dir.file("RATIOMON.JNL"), "RATIOMON.JNL", true},
      {"SUB/RATIOMON.JNL", "RATIOMON.JNL", false},
      {"NOSUCH/RATIOMON.JNL", "RATIOMON.JNL", false},
      {"RATIOMON.JN", "RATIOMON.JNL", false},
      {"ratiomon.jnl", "RATIOMON.JNL", windowsNames},
      {"RATIOMON.JNL. .", "RATIOMON.JNL", windowsNames},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files->oneFile(c.path, c.name), c.oneFile) << c.path << " and " << c.name;
  }
  EXPECT_FALSE(TempDir::exists(dir.file("RATIOMON.JNL"))) << "nothing is created";
  EXPECT_EQ(TempDir::read(dir.file("USERS.DAT")), "the users");
}

}  // namespace ratiomon::testing

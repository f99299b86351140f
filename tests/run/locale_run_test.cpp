// The built program on a terminal in each locale it has a glyph form for, over boards whose
// names, cities and comments hold every byte value: what reaches the terminal keeps to the
// terminal's character set, and the screen read back is the form's glyph of every cell. The
// 8-bit forms are read back with the strict terminal model in its 8-bit mode (tmux takes its
// input as UTF-8 in every locale), the UTF-8 and ASCII forms with tmux as well.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "files/record_field.h"
#include "files/record_layout.h"
#include "platform/codecs/cp437.h"
#include "platform/codecs/screen_text.h"
#include "support/board_builder.h"
#include "support/program_run.h"
#include "support/run_harness.h"
#include "support/temp_dir.h"
#include "support/tmux_terminal.h"
#include "support/utf8.h"
#include "support/vt_screen.h"

namespace ratiomon {
namespace {

using testing::BoardBuilder;
using testing::ProgramRun;
using testing::RunHarness;
using testing::TempDir;
using testing::TmuxTerminal;
using testing::VtScreen;

// The ANSI colour a PC colour is shown in: bits 0 and 2 trade places.
int ansiColour(int pc) {
  return (pc & 0b1010) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

struct Form {
  const char* name;
  GlyphForm form;
  VtScreen::Charset charset;
  const char* locale;
  bool madeHere;  // a locale this test makes with localedef
};

constexpr Form kForms[] = {
    {"UTF-8", GlyphForm::utf8, VtScreen::Charset::utf8, "C.UTF-8", false},
    {"Latin-1", GlyphForm::latin1, VtScreen::Charset::eightBit, "en_US.ISO-8859-1", true},
    {"Latin-9", GlyphForm::latin9, VtScreen::Charset::eightBit, "en_US.ISO-8859-15", true},
    {"ASCII", GlyphForm::ascii, VtScreen::Charset::ascii, "C", false},
};

// The record fields that show a record's bytes as they are, filled one after the other.
constexpr RecordField kTextFields[] = {RecordField::username, RecordField::cityState,
                                       RecordField::comment};

std::size_t textBytesPerRecord() {
  std::size_t total = 0;
  for (const RecordField field : kTextFields) {
    total += RecordLayout::of(field).width;
  }
  return total;
}

// Boards of one record each whose text fields, taken together, hold all 256 byte values in
// turn, users whom no rule changes. Bytes that act on the screen (line ends, the clear, cursor
// moves) are among them: the screen model says what they leave, and the terminal must show the
// same.
std::vector<std::string> everyByteBoards() {
  std::vector<std::string> boards;
  const std::size_t perRecord = textBytesPerRecord();
  for (std::size_t first = 0; first < 256; first += perRecord) {
    UserRecord record = BoardBuilder::record({.name = "", .downloads = 3});
    std::size_t next = first;
    for (const RecordField field : kTextFields) {
      std::string text;
      for (std::size_t i = 0; i < RecordLayout::of(field).width; ++i) {
        text += static_cast<char>(next++ % 256);
      }
      record.storeText(field, text);
    }
    boards.push_back(BoardBuilder::bytes(record));
  }
  return boards;
}

std::string configuration() {
  return BoardBuilder::config("USERS.DAT", "UPLOAD TO RAISE YOUR ACCESS", "10", "10", "20", "50");
}

ScreenFrame modelOf(const std::string& board) {
  RunHarness harness;
  harness.files.put("USERS.DAT", board);
  harness.files.put("RATIOMON.CFG", configuration());
  harness.run();
  return harness.display.last;
}

class LocaleRunTest : public ::testing::Test {
 protected:
  // The two Latin locales are made once, in a folder of their own that LOCPATH names, so
  // nothing of the system's is changed and no root is needed.
  static void SetUpTestSuite() {
    locales_ = std::make_unique<TempDir>();
    for (const Form& form : kForms) {
      if (!form.madeHere) {
        continue;
      }
      const std::string locale(form.locale);
      const std::string charset = locale.substr(locale.find('.') + 1);
      const std::string command =
          "localedef -i en_US -f " + charset + " '" + locales_->file(locale) + "' >/dev/null 2>&1";
      static_cast<void>(std::system(command.c_str()));
    }
  }
  static void TearDownTestSuite() { locales_.reset(); }

  void SetUp() override {
    if (testing::programIsWindows()) {
      GTEST_SKIP() << "the Windows console shows its cells as UTF-16, in no locale's set";
    }
  }

  static bool available(const Form& form) {
    return !form.madeHere ||
           TempDir::exists(locales_->file(std::string(form.locale) + "/LC_CTYPE"));
  }

  static std::vector<std::string> environment(const Form& form) {
    return {std::string("LC_ALL=") + form.locale, "LOCPATH=" + locales_->path(), "TERM=xterm"};
  }

  // A run of `program` over the board in a folder of its own, on an 80 by 25 terminal in the
  // form's locale; the folder lives as long as the run.
  struct OnTerminal {
    TempDir dir;
    ProgramRun run;
    OnTerminal(const std::string& program, const std::string& board, const Form& form)
        : run{program, {}, dir.path()} {
      TempDir::write(dir.file("USERS.DAT"), board);
      TempDir::write(dir.file("RATIOMON.CFG"), configuration());
      run.terminalColumns = 80;
      run.terminalRows = 25;
      run.environment = environment(form);
    }
  };

  static std::unique_ptr<TempDir> locales_;
};

std::unique_ptr<TempDir> LocaleRunTest::locales_;

// What reaches the terminal: the form's rule on bytes, then, read back by the strict model of
// the terminal's set, every cell of all 80 columns of every row as the form's glyph of the
// model's byte, in the model's colours.
TEST_F(LocaleRunTest, EveryByteOfARecordShowsAsItsFormsGlyphOnAPseudoTerminal) {
  const std::vector<std::string> boards = everyByteBoards();
  ASSERT_EQ(boards.size(), 3u);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    if (!available(form)) {
      ADD_FAILURE() << "localedef could not make " << form.locale
                    << " (the locales package brings its sources)";
      continue;
    }
    const Cp437::Glyphs& glyphs = Cp437::glyphs(form.form);
    for (std::size_t board = 0; board < boards.size(); ++board) {
      SCOPED_TRACE("board " + std::to_string(board + 1));
      OnTerminal onTerminal(testing::ratiomonBinary(), boards[board], form);
      const ProgramRun::Result result = onTerminal.run.run();
      ASSERT_EQ(result.exitStatus, 0) << result.errors;

      const std::string& out = result.output;
      if (form.charset == VtScreen::Charset::utf8) {
        const auto decoded = testing::decodeUtf8(out);
        ASSERT_TRUE(decoded.has_value()) << "not UTF-8";
        for (const char32_t point : *decoded) {
          ASSERT_FALSE(point >= 0x80 && point <= 0x9F) << "C1 control U+" << std::hex << +point;
        }
      }
      for (const char byte : out) {
        const auto value = static_cast<unsigned char>(byte);
        if (form.charset == VtScreen::Charset::eightBit) {
          ASSERT_FALSE(value >= 0x80 && value <= 0x9F) << "C1 control byte " << +value;
        }
        if (form.charset == VtScreen::Charset::ascii) {
          ASSERT_LT(value, 0x80) << "byte " << +value << " in an ASCII terminal";
        }
        // The program's own sequences and line ends; a bell rings for byte 7 of a record.
        ASSERT_TRUE(value >= 0x20 || byte == '\x1b' || byte == '\r' || byte == '\n' || byte == '\a')
            << "control byte " << +value;
      }

      VtScreen screen(25, 80, form.charset);
      ASSERT_TRUE(screen.feed(out)) << screen.error();
      EXPECT_TRUE(screen.idle());
      const ScreenFrame model = modelOf(boards[board]);
      int wrong = 0;
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const ScreenCell& cell = model.at(row, column);
          const VtScreen::Cell expected{std::string(glyphs[cell.byte]), ansiColour(cell.foreground),
                                        ansiColour(cell.background)};
          if (screen.at(row, column) != expected && ++wrong <= 5) {
            ADD_FAILURE() << "row " << row << " column " << column << " shows "
                          << ::testing::PrintToString(screen.at(row, column).glyph) << ", not "
                          << ::testing::PrintToString(expected.glyph);
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// A dumb terminal gets no sequences, only the final screen as text, but it is a terminal all the
// same and gets the text in its locale's set; a file gets UTF-8 whatever the locale, since
// whatever reads it later need not share it.
TEST_F(LocaleRunTest, ADumbTerminalTakesTheLocalesFormAndAFileStaysUtf8) {
  const std::string board = everyByteBoards().back();
  const ScreenFrame model = modelOf(board);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    if (!available(form)) {
      ADD_FAILURE() << "localedef could not make " << form.locale;
      continue;
    }
    TempDir dir;
    TempDir::write(dir.file("USERS.DAT"), board);
    TempDir::write(dir.file("RATIOMON.CFG"), configuration());
    ProgramRun dumb{testing::ratiomonBinary(), {}, dir.path()};
    dumb.terminalColumns = 80;
    dumb.terminalRows = 25;
    dumb.environment = environment(form);
    dumb.environment.back() = "TERM=dumb";
    ProgramRun file{testing::ratiomonBinary(), {}, dir.path()};
    file.environment = environment(form);
    const ProgramRun::Result onDumb = dumb.run();
    const ProgramRun::Result toFile = file.run();
    ASSERT_EQ(onDumb.exitStatus, 0);
    ASSERT_EQ(toFile.exitStatus, 0);
    // The terminal's own output processing turns each line feed into CR LF.
    std::string shown;
    for (const char byte : onDumb.output) {
      if (byte != '\r') {
        shown += byte;
      }
    }
    EXPECT_EQ(shown, ScreenText::plain(model, "\n", form.form));
    EXPECT_EQ(toFile.output, ScreenText::plain(model, "\n", GlyphForm::utf8));
  }
}

// Users whose names, the first 16 bytes of which every entry line of the log carries, hold
// escape sequences (a clear, colours, a window title, a device control string), C1 bytes and
// lone line ends: leeches all, and one unleech.
std::string hostileNamesBoard() {
  using namespace std::string_literals;
  const std::string names[] = {
      "\x1b[2J\x1b[31mEVIL\x1b[0m"s,
      "\x1b]0;PWNED\a\x1bP$q\x1b\\"s,
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"s,
      "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f"s,
      "AB\rCD\nEF\x7f\x00\t\bGH\x9b"s
      "2J"s,
  };
  std::string board;
  unsigned seed = 1;
  for (const std::string& name : names) {
    board += BoardBuilder::bytes(
        BoardBuilder::record({.name = name, .security = 30, .downloads = 40}, seed++));
  }
  board += BoardBuilder::bytes(BoardBuilder::record(
      {.name = "\x1b[1;1H\x9d\x8fUPLOADER\x1b[K"s, .security = 10, .downloads = 40, .uploads = 2},
      seed++));
  return board;
}

// The preview's log on a terminal: each byte of it that is not printable ASCII as the form's
// glyph, the one the screen shows, and its CR LF line ends as line ends, here as the
// terminal's output processing delivers them (CR CR LF). Off a terminal, in the same locale,
// it is the run's log byte for byte.
TEST_F(LocaleRunTest, ThePreviewsLogOnATerminalShowsNamesAsTheirGlyphs) {
  const std::string board = hostileNamesBoard();
  TempDir ran;
  TempDir::write(ran.file("USERS.DAT"), board);
  TempDir::write(ran.file("RATIOMON.CFG"), configuration());
  ASSERT_EQ((ProgramRun{testing::ratiomonBinary(), {}, ran.path()}.run().exitStatus), 0);
  const std::string log = TempDir::read(ran.file("RATIOMON.LOG"));
  ASSERT_NE(log.find("\x1b[2J"), std::string::npos) << "the names are in the log as stored";
  ASSERT_NE(log.find('\x9b'), std::string::npos);

  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    if (!available(form)) {
      ADD_FAILURE() << "localedef could not make " << form.locale;
      continue;
    }
    const Cp437::Glyphs& glyphs = Cp437::glyphs(form.form);
    std::string expected;
    for (std::size_t at = 0; at < log.size(); ++at) {
      const auto byte = static_cast<unsigned char>(log[at]);
      if (log.compare(at, 2, "\r\n") == 0) {
        expected += "\r\r\n";
        ++at;
      } else if (byte >= 0x20 && byte < 0x7F) {
        expected += log[at];
      } else {
        expected += glyphs[byte];
      }
    }

    OnTerminal onTerminal(testing::previewBinary(), board, form);
    const ProgramRun::Result shown = onTerminal.run.run();
    EXPECT_EQ(shown.exitStatus, 0) << shown.errors;
    EXPECT_EQ(shown.errors, "");
    for (const char byte : shown.output) {
      const auto value = static_cast<unsigned char>(byte);
      ASSERT_TRUE((value >= 0x20 && value != 0x7F) || byte == '\r' || byte == '\n')
          << "control byte " << +value;
      if (form.charset == VtScreen::Charset::eightBit) {
        ASSERT_FALSE(value >= 0x80 && value <= 0x9F) << "C1 control byte " << +value;
      }
      if (form.charset == VtScreen::Charset::ascii) {
        ASSERT_LT(value, 0x80) << "byte " << +value << " in an ASCII terminal";
      }
    }
    if (form.charset == VtScreen::Charset::utf8) {
      const auto decoded = testing::decodeUtf8(shown.output);
      ASSERT_TRUE(decoded.has_value()) << "not UTF-8";
      for (const char32_t point : *decoded) {
        ASSERT_FALSE(point >= 0x80 && point <= 0x9F) << "C1 control U+" << std::hex << +point;
      }
    }
    EXPECT_EQ(shown.output, expected);

    ProgramRun toFile{testing::previewBinary(), {}, onTerminal.dir.path()};
    toFile.environment = environment(form);
    const ProgramRun::Result written = toFile.run();
    EXPECT_EQ(written.exitStatus, 0);
    EXPECT_EQ(written.output, log);
  }
}

// A real terminal emulator agrees for the forms it can read: the text of every row, all 80
// cells of it, is the form's text of the model's row. Row 25 holds the shell's "EXIT=0".
TEST_F(LocaleRunTest, TmuxShowsTheUtf8AndAsciiFormsCellForCell) {
  if (!TmuxTerminal::available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  const std::vector<std::string> boards = everyByteBoards();
  for (const Form& form : {kForms[0], kForms[3]}) {
    SCOPED_TRACE(form.name);
    const Cp437::Glyphs& glyphs = Cp437::glyphs(form.form);
    for (std::size_t board = 0; board < boards.size(); ++board) {
      SCOPED_TRACE("board " + std::to_string(board + 1));
      TempDir dir;
      TempDir::write(dir.file("USERS.DAT"), boards[board]);
      TempDir::write(dir.file("RATIOMON.CFG"), configuration());
      TmuxTerminal terminal(
          "LC_ALL=" + std::string(form.locale) + " " + testing::ratiomonBinary() + " 2>ERR",
          dir.path());
      ASSERT_EQ(terminal.waitForExit(), 0);
      const auto shown = terminal.capture();
      const ScreenFrame model = modelOf(boards[board]);
      ASSERT_EQ(shown.size(), 25u);
      for (int row = 1; row <= 24; ++row) {
        ASSERT_EQ(shown[row - 1].size(), 80u) << "row " << row;
        std::string seen;
        std::string expected;
        for (int column = 1; column <= 80; ++column) {
          seen += shown[row - 1][column - 1].glyph;
          expected += glyphs[model.at(row, column).byte];
        }
        EXPECT_EQ(seen, expected) << "row " << row;
      }
      EXPECT_EQ(TempDir::read(dir.file("ERR")), "");
    }
  }
}

}  // namespace
}  // namespace ratiomon

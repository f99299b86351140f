#include "report/status_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/record_layout.h"

namespace ratiomon {
namespace {

// Colours of a cell as one letter: 'b' for labels and filler (15 on 1), 'r' for values (14 on
// 4), '?' for anything else.
char colourLetter(const ScreenCell& cell) {
  if (cell.foreground == 15 && cell.background == 1) {
    return 'b';
  }
  if (cell.foreground == 14 && cell.background == 4) {
    return 'r';
  }
  return '?';
}

struct ScreenRow {
  std::string text;
  std::string colours;
  friend bool operator==(const ScreenRow&, const ScreenRow&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ScreenRow& row) {
    std::string shown;
    for (const char byte : row.text) {
      shown += byte == '\0' ? '0' : byte;  // keep the row readable in a failure message
    }
    return out << "\n[" << shown << "]\n[" << row.colours << "]";
  }
};

ScreenRow readRow(const ScreenFrame& frame, int row) {
  ScreenRow seen;
  for (int column = 1; column <= kScreenColumns; ++column) {
    seen.text += static_cast<char>(frame.at(row, column).byte);
    seen.colours += colourLetter(frame.at(row, column));
  }
  return seen;
}

struct Piece {
  int column;
  std::string text;
  char colour;
};

// A row as it should look: blanks in `fill` colours with the pieces laid over them in order.
ScreenRow layRow(const std::vector<Piece>& pieces, char fill = 'b') {
  ScreenRow row{std::string(kScreenColumns, ' '), std::string(kScreenColumns, fill)};
  for (const Piece& piece : pieces) {
    row.text.replace(piece.column - 1, piece.text.size(), piece.text);
    row.colours.replace(piece.column - 1, piece.text.size(), piece.text.size(), piece.colour);
  }
  return row;
}

struct Label {
  int row;
  int column;
  std::string text;
};

const std::vector<Label> kLabels{
    {2, 2, "RECORD #:"},       {2, 50, "UPDATED:"},      {4, 2, "USERNAME:"},
    {4, 50, "VOICE PHONE:"},   {6, 2, "CITY/STATE:"},    {6, 50, "DATA PHONE:"},
    {8, 2, "PASSWORD:"},       {8, 50, "LAST-ON DATE:"}, {10, 2, "BIRTHDAY:"},
    {10, 50, "LAST-ON TIME:"}, {12, 2, "SECURITY:"},     {12, 50, "LAST FCHECK:"},
    {14, 2, "EXPIRE-SEC:"},    {14, 50, "EXPIRE-DATE:"}, {16, 2, "TIMES ON:"},
    {16, 50, "DOORS-ENT:"},    {18, 2, "DOWNLOADS:"},    {18, 50, "MSGS-ENT:"},
    {20, 2, "UPLOADS:"},       {20, 50, "DEL-FLAG:"},    {22, 2, "COMMENT:"},
    {24, 2, "LEECHES:"},       {24, 30, "NEW LEECHES:"}, {24, 50, "UNLEECHES:"},
};

// The labels of one row as pieces, to lay values over.
std::vector<Piece> labelsOf(int row) {
  std::vector<Piece> pieces;
  for (const Label& label : kLabels) {
    if (label.row == row) {
      pieces.push_back({label.column, label.text, 'b'});
    }
  }
  return pieces;
}

std::vector<Piece> operator+(std::vector<Piece> pieces, const std::vector<Piece>& more) {
  pieces.insert(pieces.end(), more.begin(), more.end());
  return pieces;
}

const std::string kFiller = "    ";

std::string field(const UserRecord& record, RecordField which) {
  return std::string(record.fieldBytes(which));
}

class StatusScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    status_.drawTemplate();
    record_.storeText(RecordField::username, "JOHN DOE");
    record_.storeText(RecordField::password, "SECRET");
    record_.storeText(RecordField::cityState, "SPRINGFIELD, IL");
    record_.storeText(RecordField::lastOnDate, "03-14-93");
    record_.storeText(RecordField::lastOnTime, "21:07");
    record_.storeText(RecordField::lastFileCheck, "03-01-93");
    record_.storeText(RecordField::voicePhone, "217-555-0101");
    record_.storeText(RecordField::dataPhone, "217-555-0199");
    record_.storeText(RecordField::expireDate, "12-31-99");
    record_.storeText(RecordField::birthday, "07-04-60");
    record_.storeText(RecordField::comment, "CALLS LATE");
    values_ = record_.decode();
  }

  void show(float recordNumber = 1, bool updated = false) {
    status_.showRecord(recordNumber, updated, record_, values_, totals_);
  }

  ScreenRow row(int number) const { return readRow(screen_.frame(), number); }

  TextScreen screen_;
  StatusScreen status_{screen_};
  UserRecord record_;
  RecordValues values_;
  RunTotals totals_{5, 0, 0, 0};
};

TEST_F(StatusScreenTest, TemplateLaysTheLabelsOnABlueScreen) {
  for (int number = 1; number <= kScreenRows; ++number) {
    EXPECT_EQ(row(number), layRow(labelsOf(number))) << "row " << number;
  }
  // The labels of row 24 end no line, so the cursor stays after the last one.
  EXPECT_EQ(screen_.frame().cursorRow, 24);
  EXPECT_EQ(screen_.frame().cursorColumn, 60);
}

// Record 3 of 5, changed in this pass, security 10, two leeches so far.
TEST_F(StatusScreenTest, ShowsTheWorkedExample) {
  values_.security = 10;
  totals_ = RunTotals{5, 2, 1, 0};
  show(3, true);

  EXPECT_EQ(row(2), layRow(labelsOf(2) + std::vector<Piece>{{14, " 3 OF 5 ", 'r'},
                                                            {22, kFiller, 'b'},
                                                            {64, " YES ", 'r'},
                                                            {69, kFiller, 'b'}}));
  EXPECT_EQ(row(12), layRow(labelsOf(12) + std::vector<Piece>{{14, " 10 ", 'r'},
                                                              {18, kFiller, 'b'},
                                                              {64, " 03-01-93 ", 'r'}}));
  EXPECT_EQ(row(24), layRow(labelsOf(24) + std::vector<Piece>{{14, " 2 ( 40 %)", 'r'},
                                                              {43, " 1 ", 'r'},
                                                              {64, " 0 ", 'r'}}));
  EXPECT_EQ(screen_.frame().cursorRow, 24);
  EXPECT_EQ(screen_.frame().cursorColumn, 67);
}

// Each text field appears after one blank, all its bytes in value colours, and no filler.
TEST_F(StatusScreenTest, TextFieldsShowEveryByteAfterABlank) {
  struct Case {
    RecordField field;
    int row, column;
  };
  const std::vector<Case> cases{
      {RecordField::username, 4, 14},    {RecordField::voicePhone, 4, 64},
      {RecordField::cityState, 6, 14},   {RecordField::dataPhone, 6, 64},
      {RecordField::lastOnDate, 8, 64},  {RecordField::birthday, 10, 14},
      {RecordField::lastOnTime, 10, 64}, {RecordField::lastFileCheck, 12, 64},
      {RecordField::expireDate, 14, 64}, {RecordField::comment, 22, 14},
  };
  // Fill every field to its full width, ending in a fill byte of 0 that must show as well.
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const FieldRange& range = RecordLayout::of(cases[k].field);
    for (std::size_t i = 0; i < range.width; ++i) {
      record_.bytes()[range.offset + i] =
          i + 1 == range.width ? 0 : static_cast<std::uint8_t>('A' + k);
    }
  }
  show();
  for (const Case& c : cases) {
    const std::string bytes = field(record_, c.field);
    const ScreenRow seen = row(c.row);
    EXPECT_EQ(seen.text.substr(c.column - 1, bytes.size() + 1), " " + bytes) << c.row;
    EXPECT_EQ(seen.colours.substr(c.column - 1, bytes.size() + 1),
              std::string(bytes.size() + 1, 'r'))
        << c.row << "," << c.column;
    EXPECT_EQ(seen.colours[c.column + bytes.size()], 'b') << c.row << "," << c.column;
  }
}

TEST_F(StatusScreenTest, AFieldOfZeroBytesShowsTheGlyphForZero) {
  record_.storeText(RecordField::username, "BOB");
  for (std::size_t i = 3; i < 26; ++i) {
    record_.bytes()[i] = 0;
  }
  show();
  EXPECT_EQ(row(4), layRow(labelsOf(4) + std::vector<Piece>{
                                             {14, " BOB" + std::string(23, '\0'), 'r'},
                                             {64, " 217-555-0101  ", 'r'},
                                         }));
}

TEST_F(StatusScreenTest, ThePasswordIsAlwaysABlankAnd21Asterisks) {
  const std::vector<std::string> passwords{"", "SECRET", std::string(21, 'x'),
                                           std::string(21, '\0'), "\f\r\n\a\t\x0b\x1c\x1d"};
  for (const std::string& password : passwords) {
    TextScreen screen;
    StatusScreen status{screen};
    status.drawTemplate();
    UserRecord record = record_;
    const FieldRange& range = RecordLayout::of(RecordField::password);
    for (std::size_t i = 0; i < range.width; ++i) {
      record.bytes()[range.offset + i] =
          i < password.size() ? static_cast<std::uint8_t>(password[i]) : ' ';
    }
    status.showRecord(1, false, record, values_, totals_);
    EXPECT_EQ(readRow(screen.frame(), 8),
              layRow(labelsOf(8) + std::vector<Piece>{{14, " " + std::string(21, '*'), 'r'},
                                                      {64, " 03-14-93 ", 'r'}}))
        << password.size();
    EXPECT_EQ(screen.frame().bells, 0u);
    EXPECT_EQ(readRow(screen.frame(), 2).text.substr(1, 9), "RECORD #:");
  }
}

// These need NumberText for the numbers' texts.
TEST_F(StatusScreenTest, NumbersSitAtTheirPlacesFollowedByTheFiller) {
  struct Case {
    float RecordValues::*value;
    float shown;
    std::string text;
    int row, column;
  };
  const std::vector<Case> cases{
      {&RecordValues::security, 10, " 10 ", 12, 14},
      {&RecordValues::expireSecurity, -32768, "-32768 ", 14, 14},
      {&RecordValues::timesOn, 32767, " 32767 ", 16, 14},
      {&RecordValues::doorsEntered, 0, " 0 ", 16, 64},
      {&RecordValues::downloads, 250, " 250 ", 18, 14},
      {&RecordValues::messagesEntered, -1, "-1 ", 18, 64},
      {&RecordValues::uploads, 7, " 7 ", 20, 14},
  };
  for (const Case& c : cases) {
    values_.*c.value = c.shown;
  }
  show();
  for (const Case& c : cases) {
    const ScreenRow seen = row(c.row);
    const std::size_t at = c.column - 1;
    EXPECT_EQ(seen.text.substr(at, c.text.size() + 4), c.text + kFiller) << c.text;
    EXPECT_EQ(seen.colours.substr(at, c.text.size() + 4),
              std::string(c.text.size(), 'r') + std::string(4, 'b'))
        << c.text;
  }
}

TEST_F(StatusScreenTest, AShorterNumberLeavesNoDigitOfTheLongerOne) {
  values_.security = 12345;
  show(1);
  EXPECT_EQ(row(12).text.substr(13, 11), " 12345     ");
  values_.security = 5;
  show(2);
  EXPECT_EQ(row(12), layRow(labelsOf(12) + std::vector<Piece>{{14, " 5 ", 'r'},
                                                              {17, kFiller, 'b'},
                                                              {64, " 03-01-93 ", 'r'}}));
}

TEST_F(StatusScreenTest, YesBecomesNoAndItsFifthCellTurnsBlue) {
  show(1, true);
  show(2, false);
  EXPECT_EQ(row(2), layRow(labelsOf(2) + std::vector<Piece>{{14, " 2 OF 5 ", 'r'},
                                                            {22, kFiller, 'b'},
                                                            {64, " NO ", 'r'},
                                                            {68, kFiller, 'b'}}));
}

TEST_F(StatusScreenTest, AnyNonZeroDeleteFlagShowsYes) {
  struct Case {
    float deleteFlag;
    std::string text;
  };
  const std::vector<Case> cases{
      {0, " NO "}, {1, " YES "}, {-1, " YES "}, {-32768, " YES "}, {32767, " YES "}};
  for (const Case& c : cases) {
    values_.deleteFlag = c.deleteFlag;
    show();
    const ScreenRow seen = row(20);
    EXPECT_EQ(seen.text.substr(63, c.text.size() + 4), c.text + kFiller) << c.deleteFlag;
    EXPECT_EQ(seen.colours.substr(63, c.text.size() + 4),
              std::string(c.text.size(), 'r') + std::string(4, 'b'))
        << c.deleteFlag;
  }
}

TEST_F(StatusScreenTest, AFractionalUserCountIsShownAsIs) {
  totals_.userCount = 5851.0f / 1170.0f;  // a file of five records and a 1-byte tail
  show(1);
  EXPECT_EQ(row(2), layRow(labelsOf(2) + std::vector<Piece>{{14, " 1 OF 5.000854 ", 'r'},
                                                            {29, kFiller, 'b'},
                                                            {64, " NO ", 'r'},
                                                            {68, kFiller, 'b'}}));
}

TEST_F(StatusScreenTest, TheLeechPercentageIsRoundedDown) {
  totals_ = RunTotals{3, 1, 0, 0};
  show();
  EXPECT_EQ(row(24).text.substr(13, 10), " 1 ( 33 %)");
  EXPECT_EQ(row(24).colours.substr(13, 10), std::string(10, 'r'));
}

TEST_F(StatusScreenTest, LineEndsInsideAFieldContinueOnTheNextRow) {
  record_.storeText(RecordField::username, "AB\rCD\nEF");
  show();
  EXPECT_EQ(row(4), layRow(labelsOf(4) +
                           std::vector<Piece>{{14, " AB", 'r'}, {64, " 217-555-0101  ", 'r'}}));
  EXPECT_EQ(row(5), layRow({{1, "CD", 'r'}}));
  EXPECT_EQ(row(6), layRow(labelsOf(6) + std::vector<Piece>{{1, "EF" + std::string(18, ' '), 'r'},
                                                            {14, " SPRINGFIELD, IL      ", 'r'},
                                                            {64, " 217-555-0199  ", 'r'}}));
}

// Byte 12 in a field clears the window in value colours; the labels never come back because the
// template is laid once. The bell is counted and the tab writes blanks.
TEST_F(StatusScreenTest, AFormFeedInAFieldWipesTheLabelsForGood) {
  record_.storeText(RecordField::username, "XY\fGH\tI\aJ");
  values_.security = 10;
  show(1);

  EXPECT_EQ(screen_.frame().bells, 1u);
  EXPECT_EQ(row(1), layRow({{1, "GH      IJ", 'r'}}, 'r'));
  EXPECT_EQ(row(2), layRow({}, 'r'));
  EXPECT_EQ(row(12), layRow({{14, " 10 ", 'r'}, {18, kFiller, 'b'}, {64, " 03-01-93 ", 'r'}}, 'r'));
  EXPECT_EQ(row(25), layRow({}));

  record_.storeText(RecordField::username, "JANE");
  show(2);
  EXPECT_EQ(screen_.frame().bells, 1u);
  EXPECT_EQ(
      row(2),
      layRow({{14, " 2 OF 5 ", 'r'}, {22, kFiller, 'b'}, {64, " NO ", 'r'}, {68, kFiller, 'b'}},
             'r'));
  EXPECT_EQ(row(4).text.substr(0, 13), std::string(13, ' '));
}

// After a record the colours stay yellow on red, so a later clear paints the screen red.
TEST_F(StatusScreenTest, TheValueColoursStayInForce) {
  show();
  screen_.clear();
  for (int number = 1; number <= kScreenRows; ++number) {
    EXPECT_EQ(row(number), layRow({}, 'r')) << number;
  }
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// Skipping records must never change a frame anybody sees: a screen that skips whenever it
// may, drawing only now and then, always matches one that draws every record.
TEST(StatusScreenSkipTest, SkippingRecordsChangesNoFrameThatIsDrawn) {
  std::mt19937 random(20261222);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const float wideValues[] = {0, 5, -1, 12345, -32768, 32767, 99, -250, 10.5f, 0.0001234f};
  for (int trial = 0; trial < 200; ++trial) {
    TextScreen everyScreen;
    TextScreen skippingScreen;
    StatusScreen every(everyScreen);
    StatusScreen skipping(skippingScreen);
    every.drawTemplate();
    skipping.drawTemplate();
    RunTotals totals{static_cast<float>(1 + pick(3000)) / (pick(2) == 0 ? 1.0f : 7.0f), 0, 0, 0};
    const int records = 1 + pick(40);
    for (int n = 1; n <= records; ++n) {
      UserRecord record;
      for (auto& byte : record.bytes()) {
        byte = static_cast<std::uint8_t>(' ' + pick(95));
      }
      if (pick(8) == 0) {
        // Now and then a field holds a byte that acts on the display.
        const std::uint8_t acting[] = {7, 9, 10, 12, 13, 28, 29, 30, 31, 11};
        record.bytes()[static_cast<std::size_t>(pick(26))] = acting[pick(10)];
      }
      RecordValues values;
      values.security = wideValues[pick(10)];
      values.expireSecurity = wideValues[pick(10)];
      values.timesOn = wideValues[pick(6)];
      values.doorsEntered = wideValues[pick(6)];
      values.downloads = wideValues[pick(6)];
      values.messagesEntered = wideValues[pick(6)];
      values.uploads = wideValues[pick(6)];
      values.deleteFlag = wideValues[pick(6)];
      const bool updated = pick(2) == 0;
      totals.leechCount += static_cast<float>(pick(2));
      totals.newLeechCount += static_cast<float>(pick(2));
      totals.unleechCount += static_cast<float>(pick(2));
      const auto recordNumber = static_cast<float>(n);

      every.showRecord(recordNumber, updated, record, values, totals);
      const bool drawNow = pick(5) == 0 || n == records;
      if (drawNow || !skipping.skipRecord(recordNumber, updated, record, values, totals)) {
        skipping.showRecord(recordNumber, updated, record, values, totals);
        ASSERT_TRUE(skippingScreen.frame().cells == everyScreen.frame().cells)
            << "trial " << trial << " record " << n;
        ASSERT_EQ(skippingScreen.frame().cursorRow, everyScreen.frame().cursorRow);
        ASSERT_EQ(skippingScreen.frame().cursorColumn, everyScreen.frame().cursorColumn);
        ASSERT_EQ(skippingScreen.frame().bells, everyScreen.frame().bells);
      }
    }
    // The end of a run that skipped its last records.
    skipping.showSkipped();
    EXPECT_TRUE(skippingScreen.frame().cells == everyScreen.frame().cells) << "trial " << trial;
  }
}

TEST(StatusScreenSkipTest, RecordsThatActOnTheDisplayOrOutgrowTheirCellsAreNeverSkipped) {
  TextScreen screen;
  StatusScreen status(screen);
  status.drawTemplate();
  const RunTotals totals{5, 1, 0, 0};
  UserRecord plain;
  plain.storeText(RecordField::username, "PLAIN");
  RecordValues values;
  EXPECT_TRUE(status.skipRecord(1, false, plain, values, totals));

  UserRecord bell = plain;
  bell.storeText(RecordField::comment, "\a");
  EXPECT_FALSE(status.skipRecord(2, false, bell, values, totals));

  RecordValues fraction = values;
  fraction.security = 0.0001234f;  // " 1.234E-04 " is wider than any 16-bit value
  EXPECT_FALSE(status.skipRecord(2, false, plain, fraction, totals));

  EXPECT_FALSE(status.skipRecord(2, false, plain, values, RunTotals{5, 0.5f, 0, 0}));
}

}  // namespace
}  // namespace ratiomon

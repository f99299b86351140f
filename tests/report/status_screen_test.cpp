#include "report/status_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files/record_layout.h"
#include "runtime/failure.h"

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

// Two parallel strings, one character per cell in each, so a single comparison covers bytes and
// colours, and a failure prints the colours right under the text.
struct ScreenRow {
  std::string text;
  std::string colours;
  friend bool operator==(const ScreenRow&, const ScreenRow&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ScreenRow& row) {
    std::string shown;
    for (const char byte : row.text) {
      // Only the printed copy is altered. The comparison still uses the raw bytes, so a zero byte
      // and a digit 0 look alike in the message but count as different.
      shown += byte == '\0' ? '0' : byte;  // keep the row readable in a failure message
    }
    return out << "\n[" << shown << "]\n[" << row.colours << "]";
  }
};

// Frame positions start at 1 while the strings start at 0, so column 14 is found at index 13 of
// both strings.
ScreenRow readRow(const ScreenFrame& frame, int row) {
  ScreenRow seen;
  for (int column = 1; column <= kScreenColumns; ++column) {
    seen.text += static_cast<char>(frame.at(row, column).byte);
    seen.colours += colourLetter(frame.at(row, column));
  }
  return seen;
}

// The column counts from 1, and the one colour letter holds for every character of the text.
struct Piece {
  int column;
  std::string text;
  char colour;
};

// A row as it should look: blanks in `fill` colours with the pieces laid over them in order.
ScreenRow layRow(const std::vector<Piece>& pieces, char fill = 'b') {
  ScreenRow row{std::string(kScreenColumns, ' '), std::string(kScreenColumns, fill)};
  for (const Piece& piece : pieces) {
    // Each replace swaps as many characters as it puts in, which keeps both strings at the row's
    // width. That holds only for a piece ending by the last column; a longer one would make the
    // row grow. Where pieces overlap, the later one wins.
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

// Row, column and text of each label, with both positions counted from 1. Values go beside them,
// at column 14 in the left half and 64 in the right, except the new leeches at column 43.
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

// Appends, so the right-hand pieces are laid last and cover the left-hand ones where they meet.
std::vector<Piece> operator+(std::vector<Piece> pieces, const std::vector<Piece>& more) {
  pieces.insert(pieces.end(), more.begin(), more.end());
  return pieces;
}

// Written in label colours after a value to wipe what a longer one left there. On a blue row it
// looks the same as the blanks layRow starts from; it stands out where the row's fill is red.
const std::string kFiller = "    ";

std::string field(const UserRecord& record, RecordField which) {
  return std::string(record.fieldBytes(which));
}

// Text fields are shown from record_, numbers and the delete flag from values_, and the counts
// from totals_. Tests can therefore change a number in values_ without encoding it into the
// record.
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
    // Decoded once, after the texts are stored. A later storeText or byte change in a test reaches
    // the screen through record_ but does not refresh values_.
    values_ = record_.decode();
  }

  void show(float recordNumber = 1, bool updated = false) {
    status_.showRecord(recordNumber, updated, record_, values_, totals_);
  }

  ScreenRow row(int number) { return readRow(status_.frame(), number); }

  StatusScreen status_;
  UserRecord record_;
  RecordValues values_;
  // In order: users, leeches, new leeches, unleeches. The user count is also the number after OF
  // on row 2 and the divisor of the leech percentage.
  RunTotals totals_{5, 0, 0, 0};
};

TEST_F(StatusScreenTest, TemplateLaysTheLabelsOnABlueScreen) {
  for (int number = 1; number <= kScreenRows; ++number) {
    EXPECT_EQ(row(number), layRow(labelsOf(number))) << "row " << number;
  }
  // The labels of row 24 end no line, so the cursor stays after the last one.
  EXPECT_EQ(status_.frame().cursorRow, 24);
  // The last label starts in column 50 and has 10 characters, so it fills columns 50 to 59 and
  // leaves the cursor in 60.
  EXPECT_EQ(status_.frame().cursorColumn, 60);
}

// Record 3 of 5, changed in this pass, security 10, two leeches so far.
TEST_F(StatusScreenTest, ShowsTheWorkedExample) {
  values_.security = 10;
  totals_ = RunTotals{5, 2, 1, 0};
  show(3, true);

  // " 3 OF 5 " is eight cells, columns 14 to 21, so the filler begins in 22. " YES " takes 64 to
  // 68, and its filler begins in 69.
  EXPECT_EQ(row(2), layRow(labelsOf(2) + std::vector<Piece>{{14, " 3 OF 5 ", 'r'},
                                                            {22, kFiller, 'b'},
                                                            {64, " YES ", 'r'},
                                                            {69, kFiller, 'b'}}));
  EXPECT_EQ(row(12), layRow(labelsOf(12) + std::vector<Piece>{{14, " 10 ", 'r'},
                                                              {18, kFiller, 'b'},
                                                              {64, " 03-01-93 ", 'r'}}));
  // Two leeches among five users make 40 percent.
  EXPECT_EQ(row(24), layRow(labelsOf(24) + std::vector<Piece>{{14, " 2 ( 40 %)", 'r'},
                                                              {43, " 1 ", 'r'},
                                                              {64, " 0 ", 'r'}}));
  EXPECT_EQ(status_.frame().cursorRow, 24);
  // The unleech count is written last: " 0 " fills columns 64 to 66, which leaves the cursor in
  // 67.
  EXPECT_EQ(status_.frame().cursorColumn, 67);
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
      // Each field gets its own letter, 'A' for the first case to 'J' for the tenth, so a field
      // shown in another's place is noticed. The bytes go straight into the record at the field's
      // offset.
      record_.bytes()[range.offset + i] =
          i + 1 == range.width ? 0 : static_cast<std::uint8_t>('A' + k);
    }
  }
  show();
  for (const Case& c : cases) {
    const std::string bytes = field(record_, c.field);
    const ScreenRow seen = row(c.row);
    // For the username, 26 bytes at column 14, this compares 27 cells from index 13: the leading
    // blank and every byte, the final zero included.
    EXPECT_EQ(seen.text.substr(c.column - 1, bytes.size() + 1), " " + bytes) << c.row;
    EXPECT_EQ(seen.colours.substr(c.column - 1, bytes.size() + 1),
              std::string(bytes.size() + 1, 'r'))
        << c.row << "," << c.column;
    // The index is that of the first cell after the field. For the username it is 14 + 26 = 40,
    // which is column 41.
    EXPECT_EQ(seen.colours[c.column + bytes.size()], 'b') << c.row << "," << c.column;
  }
}

TEST_F(StatusScreenTest, AFieldOfZeroBytesShowsTheGlyphForZero) {
  record_.storeText(RecordField::username, "BOB");
  // The username takes the first 26 bytes of the record, so these are the 23 bytes after "BOB".
  for (std::size_t i = 3; i < 26; ++i) {
    record_.bytes()[i] = 0;
  }
  show();
  // The zeros must arrive as zero bytes, not as blanks. The phone number has 12 characters in a
  // field of 14, hence the two blanks behind it.
  EXPECT_EQ(row(4), layRow(labelsOf(4) + std::vector<Piece>{
                                             {14, " BOB" + std::string(23, '\0'), 'r'},
                                             {64, " 217-555-0101  ", 'r'},
                                         }));
}

TEST_F(StatusScreenTest, ThePasswordIsAlwaysABlankAnd21Asterisks) {
  // Empty, short, full-width, all zeros, and a set of bytes that would clear the screen, move the
  // cursor or ring the bell if they were written to it.
  const std::vector<std::string> passwords{"", "SECRET", std::string(21, 'x'),
                                           std::string(21, '\0'), "\f\r\n\a\t\x0b\x1c\x1d"};
  for (const std::string& password : passwords) {
    // A new screen for each password, so that neither the bell count nor a damaged label can carry
    // over from the case before.
    StatusScreen status;
    status.drawTemplate();
    UserRecord record = record_;
    const FieldRange& range = RecordLayout::of(RecordField::password);
    for (std::size_t i = 0; i < range.width; ++i) {
      // Pads with blanks to the field's full width, so no byte of the fixture's own password
      // remains.
      record.bytes()[range.offset + i] =
          i < password.size() ? static_cast<std::uint8_t>(password[i]) : ' ';
    }
    status.showRecord(1, false, record, values_, totals_);
    EXPECT_EQ(readRow(status.frame(), 8),
              layRow(labelsOf(8) + std::vector<Piece>{{14, " " + std::string(21, '*'), 'r'},
                                                      {64, " 03-14-93 ", 'r'}}))
        << password.size();
    // A bell count of zero and an intact label on row 2 show that the password's bell and form
    // feed never acted on the display.
    EXPECT_EQ(status.frame().bells, 0u);
    EXPECT_EQ(readRow(status.frame(), 2).text.substr(1, 9), "RECORD #:");
  }
}

// These need NumberText for the numbers' texts.
TEST_F(StatusScreenTest, NumbersSitAtTheirPlacesFollowedByTheFiller) {
  struct Case {
    // A pointer to member lets one loop set, show and check every number from the same table.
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
  // All values are set before the single show, so numbers that share a row, such as those on 16
  // and 18, are checked next to each other.
  for (const Case& c : cases) {
    values_.*c.value = c.shown;
  }
  show();
  for (const Case& c : cases) {
    const ScreenRow seen = row(c.row);
    const std::size_t at = c.column - 1;
    // A number's text is a blank or a minus sign, the digits and one blank. " 32767 " at column 14
    // takes columns 14 to 20, and the filler 21 to 24.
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
  // The worst case for whole numbers of up to five digits: " 12345 " covers seven cells, columns
  // 14 to 20, and " 5 " with its four filler cells covers the same seven.
  EXPECT_EQ(row(12), layRow(labelsOf(12) + std::vector<Piece>{{14, " 5 ", 'r'},
                                                              {17, kFiller, 'b'},
                                                              {64, " 03-01-93 ", 'r'}}));
}

TEST_F(StatusScreenTest, YesBecomesNoAndItsFifthCellTurnsBlue) {
  show(1, true);
  show(2, false);
  // " YES " reached column 68, while " NO " ends in 67. The filler starting in 68 turns that
  // leftover red cell blue.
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
    // Index 63 is column 64, where the flag's text begins. The filler is expected right behind it,
    // whichever word is shown.
    EXPECT_EQ(seen.text.substr(63, c.text.size() + 4), c.text + kFiller) << c.deleteFlag;
    EXPECT_EQ(seen.colours.substr(63, c.text.size() + 4),
              std::string(c.text.size(), 'r') + std::string(4, 'b'))
        << c.deleteFlag;
  }
}

TEST_F(StatusScreenTest, AFractionalUserCountIsShownAsIs) {
  totals_.userCount = 5851.0f / 1170.0f;  // a file of five records and a 1-byte tail
  show(1);
  // The float nearest to 5851 / 1170 is about 5.00085449, which gives 5.000854 in seven digits.
  // With its blanks the whole text is 15 cells, columns 14 to 28, so the filler moves to 29.
  EXPECT_EQ(row(2), layRow(labelsOf(2) + std::vector<Piece>{{14, " 1 OF 5.000854 ", 'r'},
                                                            {29, kFiller, 'b'},
                                                            {64, " NO ", 'r'},
                                                            {68, kFiller, 'b'}}));
}

TEST_F(StatusScreenTest, TheLeechPercentageIsRoundedDown) {
  totals_ = RunTotals{3, 1, 0, 0};
  show();
  // One leech among three users is 33.33 percent, shown as 33. Count and percentage together take
  // ten cells from column 14.
  EXPECT_EQ(row(24).text.substr(13, 10), " 1 ( 33 %)");
  EXPECT_EQ(row(24).colours.substr(13, 10), std::string(10, 'r'));
}

TEST_F(StatusScreenTest, LineEndsInsideAFieldContinueOnTheNextRow) {
  record_.storeText(RecordField::username, "AB\rCD\nEF");
  show();
  EXPECT_EQ(row(4), layRow(labelsOf(4) +
                           std::vector<Piece>{{14, " AB", 'r'}, {64, " 217-555-0101  ", 'r'}}));
  EXPECT_EQ(row(5), layRow({{1, "CD", 'r'}}));
  // The eight stored bytes leave 18 blanks of padding in the username, so 20 cells are written
  // from column 1 and cover the CITY/STATE label. The city is drawn afterwards and takes back
  // column 14 onwards, which is why its piece comes later in the list.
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

  EXPECT_EQ(status_.frame().bells, 1u);
  // After the clear, "GH" stands in columns 1 and 2, the tab blanks 3 to 8 up to the stop at 9,
  // and "I" and "J" follow in 9 and 10. The bell between them takes no cell.
  EXPECT_EQ(row(1), layRow({{1, "GH      IJ", 'r'}}, 'r'));
  // The record number and the updated flag are drawn before the username, so the form feed wipes
  // them too. Values drawn after it, like the security on row 12, survive.
  EXPECT_EQ(row(2), layRow({}, 'r'));
  EXPECT_EQ(row(12), layRow({{14, " 10 ", 'r'}, {18, kFiller, 'b'}, {64, " 03-01-93 ", 'r'}}, 'r'));
  // A form feed clears rows 1 to 24 only, so row 25 keeps the template's blue.
  EXPECT_EQ(row(25), layRow({}));

  record_.storeText(RecordField::username, "JANE");
  show(2);
  // The bell count belongs to the screen and runs on across records; this one added no bell.
  EXPECT_EQ(status_.frame().bells, 1u);
  EXPECT_EQ(
      row(2),
      layRow({{14, " 2 OF 5 ", 'r'}, {22, kFiller, 'b'}, {64, " NO ", 'r'}, {68, kFiller, 'b'}},
             'r'));
  EXPECT_EQ(row(4).text.substr(0, 13), std::string(13, ' '));
}

// After a record the colours stay yellow on red, so a later clear paints the screen red.
TEST_F(StatusScreenTest, TheValueColoursStayInForce) {
  show();
  status_.screen().clear();
  // The loop includes row 25, because clear() paints the whole screen where a form feed stops at
  // row 24.
  for (int number = 1; number <= kScreenRows; ++number) {
    EXPECT_EQ(row(number), layRow({}, 'r')) << number;
  }
}

}  // namespace
}  // namespace ratiomon

namespace ratiomon {
namespace {

// The ASSERT macros leave only this helper, not the test that called it. A caller that should stop
// at the first difference has to check HasFatalFailure itself.
void expectSameScreen(StatusScreen& noting, StatusScreen& drawing, const std::string& where) {
  // Asking for the frame counts as reading it: whatever the noting screen has put off must show by
  // now.
  const ScreenFrame& noted = noting.frame();
  const ScreenFrame& drawn = drawing.frame();
  for (int row = 1; row <= kScreenRows; ++row) {
    ASSERT_EQ(readRow(noted, row), readRow(drawn, row)) << where << ", row " << row;
  }
  ASSERT_EQ(noted.cursorRow, drawn.cursorRow) << where;
  ASSERT_EQ(noted.cursorColumn, drawn.cursorColumn) << where;
  ASSERT_EQ(noted.bells, drawn.bells) << where;
}

// Noting records instead of drawing them must never change a frame anybody reads: a screen
// that notes whenever it may, read now and then, always matches one that draws every record.
// The values, counts and record numbers here jump about freely, wider and narrower, up and
// down, further than a run ever takes them.
TEST(StatusScreenNotingTest, NotingRecordsChangesNoFrameThatIsRead) {
  // The fixed seed makes a failing trial come up again on the next run.
  std::mt19937 random(20261222);
  // Gives 0 to n - 1; n must be above zero, because it is the divisor.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The first eight are whole numbers whose texts take at most seven cells; the other six add
  // fractions and larger magnitudes. The picks below use the literal sizes 14 and 8, so a change
  // to this list has to be carried over there.
  const float values[] = {0,    5,     -1,   12345,  -32768,     32767,   99,
                          -250, 10.5f, 1e6f, 123456, 0.0001234f, -1.5e7f, -99999};
  const float counts[] = {0, 1, 9, 10, 99, 100, 12345, 0.5f, 1e7f, 2.5e-9f, -1, -9, -10, -100};
  for (int trial = 0; trial < 300; ++trial) {
    StatusScreen drawing;
    StatusScreen noting;
    drawing.drawTemplate();
    noting.drawTemplate();
    // Between 1 and 3000 users, or a seventh of that to get fractional counts. It is never zero,
    // since the percentage would then fail.
    RunTotals totals{static_cast<float>(1 + pick(3000)) / (pick(2) == 0 ? 1.0f : 7.0f), 0, 0, 0};
    float recordNumber = 0;
    const int records = 1 + pick(60);
    for (int n = 1; n <= records; ++n) {
      const std::string where = "trial " + std::to_string(trial) + " record " + std::to_string(n);
      UserRecord record;
      for (auto& byte : record.bytes()) {
        byte = static_cast<std::uint8_t>(' ' + pick(95));
      }
      // Now and then a field holds bytes below 32 or above 127; some of them act on the
      // display.
      if (pick(6) == 0) {
        // The first ten act on the display, the other eight are plain glyphs. Among those, 0x87,
        // 0x8A and 0x9C are 7, 10 and 28 with the top bit set, which catches a test that ignores
        // that bit.
        const std::uint8_t unusual[] = {7,  9, 10, 12, 13, 28,   29,   30,   31,
                                        11, 0, 8,  27, 1,  0x87, 0x8A, 0x9C, 0xFF};
        // Changes one to three bytes, anywhere in the 1170 of the record, so some land in fields
        // that are not shown.
        for (int k = pick(3); k >= 0; --k) {
          record.bytes()[static_cast<std::size_t>(pick(1170))] = unusual[pick(18)];
        }
      }
      RecordValues shown;
      for (float RecordValues::*value :
           {&RecordValues::security, &RecordValues::expireSecurity, &RecordValues::timesOn,
            &RecordValues::doorsEntered, &RecordValues::downloads, &RecordValues::messagesEntered,
            &RecordValues::uploads, &RecordValues::deleteFlag}) {
        // Three times in four the pick stays among the first eight values, so that most records
        // can be noted and the wide ones come in between.
        shown.*value = values[pick(pick(4) == 0 ? 14 : 8)];
      }
      for (float RunTotals::*count :
           {&RunTotals::leechCount, &RunTotals::newLeechCount, &RunTotals::unleechCount}) {
        if (pick(3) == 0) {
          // Mostly counts up by one; one change in four jumps to an arbitrary count, which may be
          // much narrower than the last.
          totals.*count = pick(4) == 0 ? counts[pick(14)] : totals.*count + 1;
        }
      }
      if (pick(20) == 0) {
        // Skips the first entry, the zero, which would make the percentage fail.
        totals.userCount = counts[1 + pick(13)];
      }
      recordNumber = pick(10) == 0 ? counts[pick(14)] : recordNumber + 1;
      const bool updated = pick(2) == 0;

      drawing.showRecord(recordNumber, updated, record, shown, totals);
      // About one record in five is announced as seen; the rest may be noted.
      noting.showRecord(recordNumber, updated, record, shown, totals,
                        pick(5) == 0 ? StatusScreen::Frame::seen : StatusScreen::Frame::unseen);
      // Comparing after every record would read the frame each time, and noted records could never
      // pile up. Reading one time in four lets runs of them build.
      if (pick(4) == 0) {
        expectSameScreen(noting, drawing, where);
      }
      if (pick(40) == 0) {
        // A message written over the screen lands where drawing every record would have it.
        for (StatusScreen* screen : {&noting, &drawing}) {
          // Writing through screen() has to find the noted records already drawn. Otherwise they
          // would later be laid over the message, or the message would start from the wrong
          // colours.
          screen->screen().moveTo(23, 70);
          screen->screen().writeText("MESSAGE");
        }
        expectSameScreen(noting, drawing, where + ", message");
      }
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
    expectSameScreen(noting, drawing, "end of trial " + std::to_string(trial));
  }
}

// A record is drawn at once, not noted, exactly when drawing it later could leave another
// screen: a byte in a shown field acts on the display, a value is wider than the filler of the
// narrowest can make up for, a count or the record number is so much narrower than one noted
// before it that what that one reached would stay, or a text would run into the next value on
// its row.
TEST(StatusScreenNotingTest, RecordsAreNotedOnlyWhenDrawingThemLaterIsExact) {
  // One record of a sequence: how it differs from the plain one, and whether showRecord should
  // report that it was drawn at once.
  struct Shown {
    std::string what;
    std::function<void(UserRecord&, RecordValues&, RunTotals&, float&)> change;
    bool drawn;
  };
  const auto plain = [](bool drawn = false) {
    return Shown{"plain", [](UserRecord&, RecordValues&, RunTotals&, float&) {}, drawn};
  };
  const auto text = [](std::string what, RecordField field, std::string bytes, bool drawn) {
    // The lambda captures by copy, because it runs long after this helper's arguments are gone.
    return Shown{std::move(what),
                 [=](UserRecord& record, RecordValues&, RunTotals&, float&) {
                   record.storeText(field, bytes);
                 },
                 drawn};
  };
  // The narrowest number, like " 5 ", is three cells and its filler four, so a value of up to
  // seven cells can be covered later. "-32768 " is seven and is noted; " 123456 " is eight and is
  // drawn.
  const auto value = [](std::string what, float RecordValues::*member, float number, bool drawn) {
    return Shown{
        std::move(what),
        [=](UserRecord&, RecordValues& values, RunTotals&, float&) { values.*member = number; },
        drawn};
  };
  // The leech text starts in column 14 and the new leech count in 43, so it has 29 cells before it
  // runs into its neighbour.
  const auto leeches = [](std::string what, float count, bool drawn) {
    return Shown{
        std::move(what),
        [=](UserRecord&, RecordValues&, RunTotals& totals, float&) { totals.leechCount = count; },
        drawn};
  };
  // " 2 OF 5 " with its filler covers 12 cells. " 12345 OF 5 " is 12 cells, so record 2 may be
  // noted after it; " 123456 OF 5 " is 13, so record 2 has to be drawn at once.
  const auto numbered = [](std::string what, float recordNumber, bool drawn) {
    return Shown{
        std::move(what),
        [=](UserRecord&, RecordValues&, RunTotals&, float& number) { number = recordNumber; },
        drawn};
  };
  // Each list is one run on a fresh pair of screens. The order matters, because whether a record
  // can be noted may depend on those noted before it.
  const std::vector<std::vector<Shown>> cases{
      {plain(), plain()},
      {plain(), text("a bell in the comment", RecordField::comment, "A\aB", true)},
      {plain(), text("a tab in the last-on time", RecordField::lastOnTime, "\t", true)},
      {plain(), text("byte 31 in the birthday", RecordField::birthday, "\x1f", true)},
      {plain(), text("zeros in the username", RecordField::username, std::string(26, '\0'), false)},
      {plain(), text("bytes 8, 27 and 0x8D", RecordField::cityState, "\b\x1b\x8d", false)},
      {plain(), text("a bell in the password, never shown", RecordField::password, "\a", false)},
      {plain(), text("a bell in the note, never shown", RecordField::statusNote, "\a", false)},
      {plain(), value("a security of 7 cells", &RecordValues::security, -32768, false),
       value("then of 3", &RecordValues::security, 5, false)},
      {plain(), value("a security of 6 cells, not whole", &RecordValues::security, 10.5f, false),
       plain()},
      {plain(), value("a security of 11 cells", &RecordValues::security, 0.0001234f, true),
       value("then of 3", &RecordValues::security, 5, false)},
      {plain(), value("a times-on of 8 cells", &RecordValues::timesOn, 123456, true),
       value("then of 3", &RecordValues::timesOn, 5, false)},
      {plain(),
       value("a doors-entered of 14 cells", &RecordValues::doorsEntered, -1.2345678e7f, true)},
      {plain(), leeches("leeches whose text would reach the new leeches", 1.2345678e7f, true)},
      {plain(), leeches("more leeches", 100, false), leeches("and more", 12345, false),
       leeches("then fewer", 7, true)},
      {numbered("record 123456", 123456, false), numbered("then record 2", 2, true)},
      {numbered("record 12345", 12345, false), numbered("then record 2", 2, false)},
  };
  for (const std::vector<Shown>& records : cases) {
    std::string trace;
    for (const Shown& shown : records) {
      trace += shown.what + "; ";
    }
    SCOPED_TRACE(trace);
    StatusScreen noting;
    StatusScreen drawing;
    noting.drawTemplate();
    drawing.drawTemplate();
    // Declared outside the loop, so a changed leech count stays for the records after it, while
    // the record, its values and its number start anew each time.
    RunTotals totals{5, 1, 0, 0};
    for (std::size_t n = 0; n < records.size(); ++n) {
      UserRecord record;
      record.storeText(RecordField::username, "PLAIN");
      RecordValues values;
      auto number = static_cast<float>(n + 1);
      records[n].change(record, values, totals, number);
      // The result is true when the record was drawn at once and false when it was merely noted.
      const bool drawn =
          noting.showRecord(number, false, record, values, totals, StatusScreen::Frame::unseen);
      drawing.showRecord(number, false, record, values, totals);
      EXPECT_EQ(drawn, records[n].drawn) << records[n].what;
    }
    // Holds the noted records to their promise: drawn this late, they must leave the same screen
    // as drawing each in turn.
    expectSameScreen(noting, drawing, "end");
  }
}

// Every byte value in every text of a record, at every place of the field: a noted record
// makes the same screen when it is drawn later as drawing it at once, and a record is noted
// exactly when none of its shown bytes acts on the display (the check reads eight bytes at a
// time, so each value is tried in every lane). The password and the status note are never
// shown, so nothing in them keeps a record from being noted.
TEST(StatusScreenNotingTest, EveryByteValueInTheTextsNotesAsItDraws) {
  const struct {
    RecordField field;
    bool shown;
  } fields[] = {
      {RecordField::username, true},   {RecordField::password, false},
      {RecordField::cityState, true},  {RecordField::lastOnDate, true},
      {RecordField::lastOnTime, true}, {RecordField::lastFileCheck, true},
      {RecordField::voicePhone, true}, {RecordField::dataPhone, true},
      {RecordField::expireDate, true}, {RecordField::birthday, true},
      {RecordField::comment, true},    {RecordField::statusNote, false},
  };
  UserRecord plain;
  for (const FieldRange& range : RecordLayout::ranges) {
    if (range.encoding == FieldEncoding::text) {
      for (std::size_t at = 0; at < range.width; ++at) {
        plain.bytes()[range.offset + at] = static_cast<std::uint8_t>('A' + at % 26);
      }
    }
  }
  const RecordValues values = plain.decode();
  const RunTotals totals{40, 3, 1, 0};
  int noted = 0;
  int drawnNow = 0;
  for (const auto& f : fields) {
    const FieldRange& range = RecordLayout::of(f.field);
    for (int byte = 0; byte < 256; ++byte) {
      StatusScreen noting;
      StatusScreen drawing;
      noting.drawTemplate();
      drawing.drawTemplate();
      const bool acts = TextScreen::actsOnDisplay(static_cast<unsigned char>(byte));
      for (std::size_t at = 0; at < range.width; ++at) {
        const std::string where = "field at " + std::to_string(range.offset) + ", byte " +
                                  std::to_string(byte) + " at " + std::to_string(at);
        UserRecord record = plain;
        record.bytes()[range.offset + at] = static_cast<std::uint8_t>(byte);
        const bool drawn =
            noting.showRecord(1, false, record, values, totals, StatusScreen::Frame::unseen);
        drawing.showRecord(1, false, record, values, totals);
        ASSERT_EQ(drawn, f.shown && acts) << where;
        ++(drawn ? drawnNow : noted);
        // Read now and then, so that noted records also follow one another undrawn.
        if (at % 4 == 3 || at + 1 == range.width) {
          expectSameScreen(noting, drawing, where);
        }
        if (::testing::Test::HasFatalFailure()) {
          return;
        }
      }
    }
  }
  EXPECT_GT(noted, 0);
  EXPECT_GT(drawnNow, 0);
}

// The name, the city and the comment as one run of consecutive byte values, each record's run
// starting one value further on, so that every value passes through every place of the three
// fields: as it stands (a run that meets the bytes that act on the display is drawn at once)
// and with those bytes made blanks (every record noted).
TEST(StatusScreenNotingTest, EveryByteValueThroughTheNameCityAndCommentNotesAsItDraws) {
  const RecordField texts[] = {RecordField::username, RecordField::cityState, RecordField::comment};
  for (const bool blankActing : {false, true}) {
    SCOPED_TRACE(blankActing ? "acting bytes blanked" : "every byte as it is");
    StatusScreen noting;
    StatusScreen drawing;
    noting.drawTemplate();
    drawing.drawTemplate();
    int noted = 0;
    for (int start = 0; start < 256; ++start) {
      UserRecord record;
      record.storeText(RecordField::voicePhone, "555-0100");
      int next = start;
      bool acting = false;
      for (const RecordField field : texts) {
        const FieldRange& range = RecordLayout::of(field);
        for (std::size_t at = 0; at < range.width; ++at, next = (next + 1) % 256) {
          auto byte = static_cast<std::uint8_t>(next);
          if (blankActing && TextScreen::actsOnDisplay(byte)) {
            byte = ' ';
          }
          acting = acting || TextScreen::actsOnDisplay(byte);
          record.bytes()[range.offset + at] = byte;
        }
      }
      const RunTotals totals{300, 7, 2, 1};
      const auto number = static_cast<float>(start + 1);
      const bool drawn = noting.showRecord(number, start % 2 == 0, record, record.decode(), totals,
                                           StatusScreen::Frame::unseen);
      drawing.showRecord(number, start % 2 == 0, record, record.decode(), totals);
      EXPECT_EQ(drawn, acting) << "run from byte " << start;
      noted += drawn ? 0 : 1;
      if (start % 5 == 4) {
        expectSameScreen(noting, drawing, "run from byte " + std::to_string(start));
      }
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
    expectSameScreen(noting, drawing, "end");
    if (blankActing) {
      EXPECT_EQ(noted, 256);
    } else {
      EXPECT_GT(noted, 0);
      EXPECT_LT(noted, 256);
    }
  }
}

// A percentage that cannot be worked out (leeches among no users) raises from the noting path
// as from drawing, and leaves the screen as drawing leaves it: the record's values up to the
// leech count on it, though nobody was to see the frame; the screen a record noted before
// left comes first.
TEST(StatusScreenNotingTest, APercentageThatFailsLeavesTheRecordDrawn) {
  // Both cases have zero users, the divisor of the percentage; the sign of the leech count makes
  // no difference to the kind of failure.
  const struct {
    const char* what;
    RunTotals totals;
    FailureKind kind;
  } cases[] = {
      {"a leech among no users", {0, 1, 1, 0}, FailureKind::divisionByZero},
      {"a negative count among no users", {0, -1, 0, 0}, FailureKind::divisionByZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StatusScreen noting;
    StatusScreen drawing;
    noting.drawTemplate();
    drawing.drawTemplate();
    UserRecord earlier;
    earlier.storeText(RecordField::username, "EARLIER");
    const RunTotals before{5, 0, 0, 0};
    // The first record has five users and plain contents, so it must be noted. That leaves
    // something pending when the second one fails.
    EXPECT_FALSE(
        noting.showRecord(1, false, earlier, earlier.decode(), before, StatusScreen::Frame::unseen))
        << "noted";
    drawing.showRecord(1, false, earlier, earlier.decode(), before);
    UserRecord record;
    record.storeText(RecordField::username, "NO USERS");
    for (StatusScreen* screen : {&noting, &drawing}) {
      try {
        // The noting screen is told that the frame goes unseen, yet it has to raise from this very
        // call and not from a later read.
        screen->showRecord(
            2, true, record, record.decode(), c.totals,
            screen == &noting ? StatusScreen::Frame::unseen : StatusScreen::Frame::seen);
        // Reached only when the call returns normally, so a missing exception does not pass
        // unnoticed.
        ADD_FAILURE() << "no failure raised";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), c.kind);
      }
    }
    expectSameScreen(noting, drawing, c.what);
    EXPECT_EQ(readRow(noting.frame(), 4).text.substr(13, 9), " NO USERS");
    // The earlier record showed NO here, so YES proves that the failing record was drawn over it
    // before the exception left showRecord.
    EXPECT_EQ(readRow(noting.frame(), 2).text.substr(63, 5), " YES ");
  }
}

}  // namespace
}  // namespace ratiomon

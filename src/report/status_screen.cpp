#include "report/status_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "report/number_text.h"

namespace ratiomon {

namespace {

constexpr int kLabelForeground = 15;
constexpr int kLabelBackground = 1;
constexpr int kValueForeground = 14;
constexpr int kValueBackground = 4;

// Values start at these columns, leaving one blank cell after the widest label of each half.
constexpr int kLeftValueColumn = 14;
constexpr int kRightValueColumn = 64;

// The status row: it is the last row of the window, so nothing written there may end a line.
constexpr int kCountsRow = 24;

struct Label {
  int row;
  int column;
  std::string_view text;
};

constexpr std::array<Label, 24> kLabels{{
    {2, 2, "RECORD #:"},       {2, 50, "UPDATED:"},      {4, 2, "USERNAME:"},
    {4, 50, "VOICE PHONE:"},   {6, 2, "CITY/STATE:"},    {6, 50, "DATA PHONE:"},
    {8, 2, "PASSWORD:"},       {8, 50, "LAST-ON DATE:"}, {10, 2, "BIRTHDAY:"},
    {10, 50, "LAST-ON TIME:"}, {12, 2, "SECURITY:"},     {12, 50, "LAST FCHECK:"},
    {14, 2, "EXPIRE-SEC:"},    {14, 50, "EXPIRE-DATE:"}, {16, 2, "TIMES ON:"},
    {16, 50, "DOORS-ENT:"},    {18, 2, "DOWNLOADS:"},    {18, 50, "MSGS-ENT:"},
    {20, 2, "UPLOADS:"},       {20, 50, "DEL-FLAG:"},    {22, 2, "COMMENT:"},
    {24, 2, "LEECHES:"},       {24, 30, "NEW LEECHES:"}, {24, 50, "UNLEECHES:"},
}};

// The password is never shown; one asterisk stands for each of its 21 bytes.
constexpr std::string_view kPasswordMask = "*********************";

// Text fields get a blank in front so that they line up with numbers, whose first cell is the
// sign position.
constexpr std::string_view kBlank = " ";

std::string_view yesNo(bool yes) {
  return yes ? " YES " : " NO ";
}

// Where the filled values stand, in the order of their widths below.
struct Place {
  int row;
  int column;
};
constexpr std::array<Place, 10> kFilledPlaces{{
    {2, kLeftValueColumn},
    {2, kRightValueColumn},
    {12, kLeftValueColumn},
    {14, kLeftValueColumn},
    {16, kLeftValueColumn},
    {16, kRightValueColumn},
    {18, kLeftValueColumn},
    {18, kRightValueColumn},
    {20, kLeftValueColumn},
    {20, kRightValueColumn},
}};

// The cells a number item takes: its text and its blank. A whole number below 10^7, nearly
// every value, is its sign position and its digits.
int itemWidth(float value) {
  const float magnitude = std::fabs(value);
  if (magnitude < 1e7f && magnitude == std::trunc(magnitude)) {
    int digits = 1;
    for (auto n = static_cast<std::uint32_t>(magnitude); n >= 10; n /= 10) {
      ++digits;
    }
    return 1 + digits + 1;
  }
  return static_cast<int>(NumberText::format(value).size()) + 1;
}

// A 16-bit value takes 3 to 7 cells, and 7 is the most a filler can make up for: the four
// blanks after a value of 3 reach the last cell of one of 7.
constexpr int kWidestValue = 7;

// The fields the screen shows as they are.
constexpr std::array<RecordField, 10> kShownFields{{
    RecordField::username,
    RecordField::voicePhone,
    RecordField::cityState,
    RecordField::dataPhone,
    RecordField::lastOnDate,
    RecordField::birthday,
    RecordField::lastOnTime,
    RecordField::lastFileCheck,
    RecordField::expireDate,
    RecordField::comment,
}};

// Whole, not negative and below 10^7: its text is its digits and only grows with it.
bool growingCount(float value) {
  return value >= 0.0f && value < 1e7f && value == static_cast<float>(static_cast<int>(value));
}

}  // namespace

void StatusScreen::drawTemplate() {
  screen_.selectTextMode();
  screen_.setColours(kLabelForeground, kLabelBackground);
  screen_.clear();
  for (const Label& label : kLabels) {
    screen_.moveTo(label.row, label.column);
    screen_.writeText(label.text);
    // A line end on the last row of the window would scroll the template away.
    if (label.row != kCountsRow) {
      screen_.lineEnd();
    }
  }
}

void StatusScreen::showRecord(float recordNumber, bool updated, const UserRecord& record,
                              const RecordValues& values, const RunTotals& totals) {
  showSkipped();
  draw(recordNumber, updated, record, values, totals);
}

StatusScreen::Widths StatusScreen::widthsOf(float recordNumber, bool updated,
                                            const RecordValues& values, const RunTotals& totals) {
  return Widths{
      itemWidth(recordNumber) + 2 + itemWidth(totals.userCount),
      static_cast<int>(yesNo(updated).size()),
      itemWidth(values.security),
      itemWidth(values.expireSecurity),
      itemWidth(values.timesOn),
      itemWidth(values.doorsEntered),
      itemWidth(values.downloads),
      itemWidth(values.messagesEntered),
      itemWidth(values.uploads),
      static_cast<int>(yesNo(values.deleteFlag != 0.0f).size()),
  };
}

bool StatusScreen::skipRecord(float recordNumber, bool updated, const UserRecord& record,
                              const RecordValues& values, const RunTotals& totals) {
  for (RecordField field : kShownFields) {
    if (!TextScreen::plainText(record.fieldBytes(field))) {
      return false;
    }
  }
  const float percent = totals.leechPercent();
  if (!growingCount(recordNumber) || !growingCount(totals.leechCount) ||
      !growingCount(totals.newLeechCount) || !growingCount(totals.unleechCount) ||
      !growingCount(percent)) {
    return false;
  }
  const Widths widths = widthsOf(recordNumber, updated, values, totals);
  for (std::size_t i = 2; i < kFilledValues; ++i) {
    if (widths[i] > kWidestValue) {
      return false;
    }
  }
  // The record number grows and the user count stays, so the first value only gets wider.
  for (std::size_t i = 0; i < kFilledValues; ++i) {
    widest_[i] = std::max(widest_[i], widths[i]);
  }
  skipped_ = Skipped{recordNumber, updated, record, values, totals};
  return true;
}

void StatusScreen::showSkipped() {
  if (!skipped_) {
    return;
  }
  const Skipped last = *skipped_;
  skipped_.reset();
  draw(last.recordNumber, last.updated, last.record, last.values, last.totals);
  // Where a skipped record's value was wider than the last one's, its filler left blanks in
  // label colours beyond the last one's filler; no value text reaches that far.
  const Widths widths = widthsOf(last.recordNumber, last.updated, last.values, last.totals);
  for (std::size_t i = 0; i < kFilledValues; ++i) {
    const int from = kFilledPlaces[i].column + widths[i] + 4;
    const int to = kFilledPlaces[i].column + widest_[i] + 3;
    if (to >= from) {
      screen_.paint(kFilledPlaces[i].row, from, to - from + 1,
                    ScreenCell{' ', kLabelForeground, kLabelBackground});
    }
  }
  widest_ = {};
}

void StatusScreen::draw(float recordNumber, bool updated, const UserRecord& record,
                        const RecordValues& values, const RunTotals& totals) {
  // Four blanks in label colours wipe what a longer value of the previous record left behind:
  // a 16-bit value shrinks by at most four cells, and " YES " to " NO " by one.
  const auto valueFiller = [this] {
    screen_.setColours(kLabelForeground, kLabelBackground);
    screen_.writeText("    ");
    screen_.lineEnd();
    screen_.setColours(kValueForeground, kValueBackground);
  };
  const auto number = [&](int row, int column, float value) {
    screen_.moveTo(row, column);
    screen_.writeNumber(value);
    valueFiller();
  };
  const auto text = [&](int row, int column, std::string_view bytes) {
    screen_.moveTo(row, column);
    screen_.writeText(kBlank);
    screen_.writeText(bytes);
    screen_.lineEnd();
  };
  const auto field = [&](int row, int column, RecordField which) {
    text(row, column, record.fieldBytes(which));
  };

  screen_.setColours(kValueForeground, kValueBackground);

  screen_.moveTo(2, kLeftValueColumn);
  screen_.writeNumber(recordNumber);
  screen_.writeText("OF");
  screen_.writeNumber(totals.userCount);
  valueFiller();

  screen_.moveTo(2, kRightValueColumn);
  screen_.writeText(yesNo(updated));
  valueFiller();

  field(4, kLeftValueColumn, RecordField::username);
  field(4, kRightValueColumn, RecordField::voicePhone);
  field(6, kLeftValueColumn, RecordField::cityState);
  field(6, kRightValueColumn, RecordField::dataPhone);
  text(8, kLeftValueColumn, kPasswordMask);
  field(8, kRightValueColumn, RecordField::lastOnDate);
  field(10, kLeftValueColumn, RecordField::birthday);
  field(10, kRightValueColumn, RecordField::lastOnTime);
  number(12, kLeftValueColumn, values.security);
  field(12, kRightValueColumn, RecordField::lastFileCheck);
  number(14, kLeftValueColumn, values.expireSecurity);
  field(14, kRightValueColumn, RecordField::expireDate);
  number(16, kLeftValueColumn, values.timesOn);
  number(16, kRightValueColumn, values.doorsEntered);
  number(18, kLeftValueColumn, values.downloads);
  number(18, kRightValueColumn, values.messagesEntered);
  number(20, kLeftValueColumn, values.uploads);

  screen_.moveTo(20, kRightValueColumn);
  screen_.writeText(yesNo(values.deleteFlag != 0.0f));
  valueFiller();

  field(22, kLeftValueColumn, RecordField::comment);

  // The counts row ends no line, so the window never scrolls during a run.
  screen_.moveTo(kCountsRow, kLeftValueColumn);
  screen_.writeNumber(totals.leechCount);
  screen_.writeText("(");
  screen_.writeNumber(totals.leechPercent());
  screen_.writeText("%)");
  screen_.moveTo(kCountsRow, 43);
  screen_.writeNumber(totals.newLeechCount);
  screen_.moveTo(kCountsRow, kRightValueColumn);
  screen_.writeNumber(totals.unleechCount);
}

}  // namespace ratiomon

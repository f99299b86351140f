// The names a night is filed under and its line in NIGHTS.TXT, as the nightly has always written
// them: scripts and sysops read them.

#include "night/night_names.h"

#include <gtest/gtest.h>

namespace ratiomon {
namespace {

TEST(NightNamesTest, ANightIsNamedByItsDateAndHowItEnded) {
  // The fields go in as month, day, year and come out year first, zero-padded, so names sort by
  // date.
  const std::string date = NightNames::date({1, 3, 2027});
  EXPECT_EQ(date, "2027-01-03");
  struct Case {
    int status;
    const char* name;
  };
  // Only 0 and 3 have endings of their own; any other status here is FAILED, be it 143, which is
  // 128 + 15 for a night stopped by SIGTERM, or a negative one.
  for (const Case& c :
       {Case{0, "2027-01-03"}, Case{3, "2027-01-03-WARNING"}, Case{1, "2027-01-03-FAILED"},
        Case{143, "2027-01-03-FAILED"}, Case{-1073741510, "2027-01-03-FAILED"}}) {
    EXPECT_EQ(NightNames::night(date, c.status), c.name) << c.status;
  }
  EXPECT_EQ(NightNames::unfinished(date), "2027-01-03-RATIOUNF");
}

TEST(NightNamesTest, ARepeatedNameIsNumberedFromTwo) {
  // The first use keeps the bare name; the number goes after the ending, unpadded.
  EXPECT_EQ(NightNames::numbered("2027-01-03-FAILED", 1), "2027-01-03-FAILED");
  EXPECT_EQ(NightNames::numbered("2027-01-03-FAILED", 2), "2027-01-03-FAILED-2");
  EXPECT_EQ(NightNames::numbered("2027-01-03", 10), "2027-01-03-10");
}

TEST(NightNamesTest, TheLineSaysTheNameTheStatusTheVerdictAndWhatWasKept) {
  EXPECT_EQ(
      NightNames::line("2027-01-03-2", 0, "good", "logs/2027-01-03-2.LOG, logs/2027-01-03-2.OUT"),
      "2027-01-03-2: status 0 (good): logs/2027-01-03-2.LOG, logs/2027-01-03-2.OUT");
  // The verdict's own colon and comma and the backslash pass through unescaped, so only the first
  // colon reliably ends the name.
  EXPECT_EQ(NightNames::line("2027-01-03-FAILED", 1, "refused: a run in progress, process 42",
                             "logs\\2027-01-03-FAILED.OUT"),
            "2027-01-03-FAILED: status 1 (refused: a run in progress, process 42): "
            "logs\\2027-01-03-FAILED.OUT");
}

}  // namespace
}  // namespace ratiomon

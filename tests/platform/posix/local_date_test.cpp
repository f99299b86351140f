#include "platform/posix/local_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace ratiomon {
namespace {

// Sets TZ for one test and puts the old value back; POSIX time zone strings, so that no
// time zone database is needed.
class TimeZone {
 public:
  explicit TimeZone(const char* rules) {
    if (const char* old = std::getenv("TZ")) {
      old_ = old;
    }
    ::setenv("TZ", rules, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t k2To31 = std::int64_t{1} << 31;

TEST(LocalDateTest, TheRunDateOfATimeOnEitherSideOf2038AndInEachDirectionOfUtc) {
  struct Case {
    const char* zone;
    std::int64_t seconds;
    CalendarDate date;
  };
  const Case cases[] = {
      {"UTC0", 0, {1, 1, 1970, 0, 0, 0}},
      {"UTC0", -kDay, {12, 31, 1969, 0, 0, 0}},
      {"UTC0", k2To31 - 1, {1, 19, 2038, 3, 14, 7}},
      {"UTC0", k2To31, {1, 19, 2038, 3, 14, 8}},
      {"UTC0", k2To31 + kDay, {1, 20, 2038, 3, 14, 8}},
      {"UTC0", 2214086400, {2, 29, 2040, 0, 0, 0}},
      {"UTC0", std::int64_t{1} << 32, {2, 7, 2106, 6, 28, 16}},
      // 03:14:08 UTC on the 20th is still the 19th five hours west.
      {"EST5", k2To31 + kDay, {1, 19, 2038, 22, 14, 8}},
      // 23:14:08 UTC on the 19th is already the 20th nine hours east.
      {"JST-9", k2To31 + kDay - 4 * 3600, {1, 20, 2038, 8, 14, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.seconds));
    TimeZone zone(c.zone);
    const CalendarDate date = localDateOf(static_cast<std::time_t>(c.seconds));
    EXPECT_EQ(date.month, c.date.month);
    EXPECT_EQ(date.day, c.date.day);
    EXPECT_EQ(date.year, c.date.year);
    EXPECT_EQ(date.hour, c.date.hour);
    EXPECT_EQ(date.minute, c.date.minute);
    EXPECT_EQ(date.second, c.date.second);
  }
}

}  // namespace
}  // namespace ratiomon

/*
 * Checks that the question whether a leech percentage exists and the calculation itself agree, for
 * zero, negative, tiny and huge counts.
 */
#include "rules/run_totals.h"

#include <gtest/gtest.h>

#include <limits>

#include "runtime/failure.h"

namespace ratiomon {
namespace {

// hasLeechPercent() says beforehand what leechPercent() will do: give a percentage, or raise.
TEST(RunTotalsTest, HasLeechPercentExactlyWhenTheLeechPercentDoesNotRaise) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // Nobody out of nobody has a percentage, but 1 of 0 has none. Of 1 user, kLargest leeches give a
  // quotient that fits a float and a percentage that does not.
  const struct {
    float users;
    float leeches;
    bool has;
  } cases[] = {
      {0, 0, true},           {3, 1, true},         {5851.0f / 1170, 2, true},
      {0, 1, false},          {0, -1, false},       {0, 0.5f, false},
      {1e-30f, 1e10f, false}, {1, kLargest, false}, {kLargest, kLargest, true},
      {-3, 1, true},
  };
  for (const auto& c : cases) {
    const RunTotals totals{c.users, c.leeches, 0, 0};
    EXPECT_EQ(totals.hasLeechPercent(), c.has) << c.leeches << " of " << c.users;
    bool raised = false;
    try {
      static_cast<void>(totals.leechPercent());
    } catch (const Failure&) {
      raised = true;
    }
    EXPECT_EQ(raised, !c.has) << c.leeches << " of " << c.users;
  }
}

}  // namespace
}  // namespace ratiomon

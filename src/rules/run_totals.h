#pragma once

namespace ratiomon {

// The run's four counters. userCount is taken once from the user file's length and need not be
// whole; the other three start at 0 and are raised only by the leech rules.
struct RunTotals {
  float userCount = 0;
  float leechCount = 0;
  float newLeechCount = 0;
  float unleechCount = 0;

  // leechCount * 100 / userCount in double, rounded down to a whole number. With no users and
  // no leeches there is nothing to relate, and the percentage is 0.
  float leechPercent() const;

  // Whether leechPercent() gives a percentage rather than raising its failure.
  bool hasLeechPercent() const;
};

}  // namespace ratiomon

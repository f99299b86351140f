/*
 * Pins down how the runtime's number conversions and its division behave at their limits, and
 * which code and text belong to each failure kind listed. Checks that expect a failure run the
 * call through failureOf, which turns a thrown Failure into a value to compare with the expected
 * kind. Several inputs sit just on either side of a limit, so a change in the rounding rule or in
 * the order of rounding and range check shows up here. The tests share no state and can run in any
 * order.
 */
#include "runtime/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "runtime/failure.h"

namespace ratiomon {
namespace {

// Catches Failure alone; an exception of another type goes on to the test framework. nullopt
// equals no FailureKind, so comparing the answer with a kind also fails when the action raised
// nothing.
std::optional<FailureKind> failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.kind();
  }
  return std::nullopt;
}

TEST(ArithmeticTest, WholeNumbersRoundHalfToEvenAndCheckTheirRange) {
  struct Case {
    double value;
    std::optional<int> int16;  // nullopt: overflow
  };
  // The range applies to the rounded value: 32767.5 ties to the even 32768 and overflows, while
  // -32768.5 ties to -32768 and still fits. Truncation would turn 11.5 into 11, and rounding
  // halves up would turn 10.5 into 11, so the first two rows together rule out both.
  const Case cases[] = {
      {10.5, 10},
      {11.5, 12},
      {-2.5, -2},
      {0.5, 0},
      {-0.5, 0},
      {1.49999, 1},
      {32767.0, 32767},
      {32767.49, 32767},
      {32767.5, std::nullopt},
      {-32768.5, -32768},
      {-32769.0, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fitsInt16(c.value), c.int16.has_value()) << "says beforehand what toInt16 takes";
    if (c.int16) {
      EXPECT_EQ(toInt16(c.value), *c.int16);
    } else {
      EXPECT_EQ(failureOf([&] { toInt16(c.value); }), FailureKind::overflow);
    }
  }
  EXPECT_EQ(toInt32(2147483647.0), 2147483647);
  // The expected value is a subtraction because 2147483648 does not fit a 32-bit int, and negating
  // that literal would give a wider type.
  EXPECT_EQ(toInt32(-2147483648.5), -2147483647 - 1);
  EXPECT_EQ(failureOf([] { toInt32(2147483647.5); }), FailureKind::overflow);
}

TEST(ArithmeticTest, SinglesRoundToNearestAndNeverBecomeInfinite) {
  EXPECT_EQ(toSingle(0.1), 0.1f);
  // 16777217 is 2^24 + 1, halfway between the neighbouring singles 16777216 and 16777218.
  EXPECT_EQ(toSingle(16777217.0), 16777216.0f) << "a tie goes to the even neighbour";
  // Slightly above the largest single, but by less than half a step, so it rounds down to it
  // instead of overflowing.
  EXPECT_EQ(toSingle(3.4028235e38), std::numeric_limits<float>::max());
  EXPECT_EQ(failureOf([] { toSingle(3.5e38); }), FailureKind::overflow);
  EXPECT_EQ(failureOf([] { toSingle(-1e39); }), FailureKind::overflow);
  EXPECT_EQ(failureOf([] { toSingle(std::numeric_limits<double>::quiet_NaN()); }),
            FailureKind::overflow);
  EXPECT_EQ(toSingle(1e-50), 0.0f) << "too small is zero, not a failure";
  // 1e-40 is below the smallest normal single, about 1.18e-38, so flushing subnormals to zero
  // would fail here.
  EXPECT_GT(toSingle(1e-40), 0.0f) << "and a subnormal stays";
}

TEST(ArithmeticTest, DivisionFailsInsteadOfGivingInfinityOrNan) {
  EXPECT_EQ(divide(1.0, 3.0), 1.0 / 3.0);
  EXPECT_EQ(failureOf([] { divide(1.0, 0.0); }), FailureKind::divisionByZero);
  EXPECT_EQ(failureOf([] { divide(-5.0, 0.0); }), FailureKind::divisionByZero);
  // The dividend decides the kind: zero over zero would be NaN and counts as overflow, not as a
  // division by zero.
  EXPECT_EQ(failureOf([] { divide(0.0, 0.0); }), FailureKind::overflow);
  // The quotient would be about 1e616, far beyond the largest double, though neither operand is
  // unusual by itself.
  EXPECT_EQ(failureOf([] { divide(1e308, 1e-308); }), FailureKind::overflow);
}

// The codes appear in the failure report's location, which operators quote: they must not
// move when kinds are added or reordered.
TEST(FailureKindTest, CodesAndTextsAreFixed) {
  struct Case {
    FailureKind kind;
    unsigned code;
    const char* text;
  };
  const Case cases[] = {
      {FailureKind::overflow, 0x0, "Overflow"},
      {FailureKind::divisionByZero, 0x1, "Division by zero"},
      {FailureKind::diskFull, 0x2, "Disk full"},
      {FailureKind::permissionDenied, 0x3, "Permission denied"},
      {FailureKind::pathFileAccess, 0x4, "Path/File access error"},
      {FailureKind::deviceIo, 0x5, "Device I/O error"},
      {FailureKind::badRecordNumber, 0x6, "Bad record number"},
      {FailureKind::fileNotFound, 0x7, "File not found"},
      {FailureKind::pathNotFound, 0x8, "Path not found"},
      {FailureKind::inputPastEnd, 0x9, "Input past end of file"},
      {FailureKind::lineTooLong, 0xA, "Line buffer overflow"},
      {FailureKind::typeMismatch, 0xB, "Type mismatch"},
      {FailureKind::illegalFunctionCall, 0xC, "Illegal function call"},
      {FailureKind::sameFile, 0xD, "File already open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_cast<unsigned>(c.kind), c.code);
    EXPECT_EQ(failureText(c.kind), c.text);
    EXPECT_STREQ(Failure(c.kind).what(), c.text);
  }
}

}  // namespace
}  // namespace ratiomon

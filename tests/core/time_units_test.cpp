// The conversions to and from 100 ns units round as they are asked to, agree
// with FFmpeg's rescaling where both round to nearest, and saturate instead
// of overflowing.
#include <gtest/gtest.h>

#include <stdint.h>

#include <duvizeziru/core/time_units.h>

#include "core/av_time.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {

// A count of steps and the 100 ns units it should become under the given rounding.
struct RoundingCase {
  int64_t count;
  ZeRounding rounding;
  int64_t units;
};

// Steps of 1/3 µs: 1/3 µs is 3.33.. units, 2/3 µs is 6.66.. units.
TEST(TimeUnits, EachRoundingGoesItsOwnWay) {
  // Down and TowardZero agree on positive counts and part on negative ones: -1 step is -3.33
  // units, which Down takes to -4 and TowardZero to -3.
  const RoundingCase cases[] = {
      {1, ZeRounding::Nearest, 3},     {2, ZeRounding::Nearest, 7},
      {1, ZeRounding::Down, 3},        {2, ZeRounding::Down, 6},
      {1, ZeRounding::Up, 4},          {2, ZeRounding::Up, 7},
      {1, ZeRounding::TowardZero, 3},  {2, ZeRounding::TowardZero, 6},
      {-1, ZeRounding::Nearest, -3},   {-2, ZeRounding::Nearest, -7},
      {-1, ZeRounding::Down, -4},      {-2, ZeRounding::Down, -7},
      {-1, ZeRounding::Up, -3},        {-2, ZeRounding::Up, -6},
      {-1, ZeRounding::TowardZero, -3}, {-2, ZeRounding::TowardZero, -6},
  };
  for (const RoundingCase& c : cases)
    EXPECT_EQ(ZeToTimeUnits(c.count, 1, 3000000, c.rounding), c.units) << c.count;
}

TEST(TimeUnits, HalfWayRoundsAwayFromZeroLikeFfmpeg) {
  const AVRational units = ZeTimeUnitsBase();
  const AVRational base = {1, 20000000};  // half a unit per tick
  // Odd counts land exactly on a half: 3 ticks are 1.5 units and give 2, -3 ticks give -2.
  // av_rescale_q supplies the expected values, as it rounds to nearest with halves away from zero.
  for (int64_t ticks : {1LL, 3LL, -1LL, -3LL, 90001LL, -90001LL}) {
    EXPECT_EQ(ZeToTimeUnits(ticks, base, ZeRounding::Nearest), av_rescale_q(ticks, base, units)) << ticks;
    EXPECT_EQ(ZeFromTimeUnits(ticks, AVRational{1, 90000}, ZeRounding::Nearest),
              av_rescale_q(ticks, units, AVRational{1, 90000}))
        << ticks;
  }
}

TEST(TimeUnits, InverseConversionsMeetAtWholeSteps) {
  const AVRational base = {1001, 30000};
  // 30 frames of 1001/30000 s last 1.001 s, which is 10,010,000 units with no remainder, so even
  // truncation loses nothing in either direction.
  EXPECT_EQ(ZeToTimeUnits(30, base, ZeRounding::TowardZero), 10010000);
  EXPECT_EQ(ZeFromTimeUnits(10010000, base, ZeRounding::TowardZero), 30);
  // 1.2345678 s is cut to 1.
  EXPECT_EQ(ZeFromTimeUnits(12345678, 1, 1, ZeRounding::TowardZero), 1);  // whole seconds
  EXPECT_EQ(ZeFromTimeUnits(500000, 1, 48000, ZeRounding::TowardZero), 2400);  // 50 ms of samples
}

TEST(TimeUnits, FarOffValuesSaturateClearOfNoTime) {
  EXPECT_EQ(ZeToTimeUnits(INT64_MAX / 2, 1, 1, ZeRounding::Nearest), INT64_MAX);
  // The lower limit stops one above INT64_MIN, because FFmpeg uses that value as AV_NOPTS_VALUE; a
  // far-off time must not turn into "no time".
  EXPECT_EQ(ZeToTimeUnits(INT64_MIN / 2, 1, 1, ZeRounding::Nearest), INT64_MIN + 1);
  EXPECT_EQ(ZeSecondsToTimeUnits(1e300, ZeRounding::Nearest), INT64_MAX);
  EXPECT_EQ(ZeSecondsToTimeUnits(-1e300, ZeRounding::Nearest), INT64_MIN + 1);
  // 0.0 / 0.0 is NaN. It compares false with any limit, so clamping alone would let it through to
  // an integer conversion that C++ leaves undefined.
  EXPECT_EQ(ZeSecondsToTimeUnits(0.0 / 0.0, ZeRounding::Nearest), 0);
}

TEST(TimeUnits, AScaleWithoutAPositiveStepGivesZero) {
  // Each direction divides by a different half of the scale: the denominator here, the numerator
  // in the inverse below. A zero there must give 0 and not a division by zero.
  EXPECT_EQ(ZeToTimeUnits(5, 1, 0, ZeRounding::Nearest), 0);
  EXPECT_EQ(ZeFromTimeUnits(5, 0, 1, ZeRounding::Nearest), 0);
}

TEST(TimeUnits, SecondsRoundAsAsked) {
  struct SecondsCase {
    double seconds;
    ZeRounding rounding;
    int64_t units;
  };
  // 1.26e-7 s is 1.26 units and 1.76e-7 s is 1.76. None of the values sits on a half, so the
  // inexactness of a double cannot tip a result.
  const SecondsCase cases[] = {
      {1.26e-7, ZeRounding::Nearest, 1},     {1.76e-7, ZeRounding::Nearest, 2},
      {-1.76e-7, ZeRounding::Nearest, -2},   {1.26e-7, ZeRounding::Up, 2},
      {-1.26e-7, ZeRounding::Down, -2},      {-1.76e-7, ZeRounding::TowardZero, -1},
      {1.76e-7, ZeRounding::TowardZero, 1},  {2.5, ZeRounding::Nearest, 25000000},
  };
  for (const SecondsCase& c : cases)
    EXPECT_EQ(ZeSecondsToTimeUnits(c.seconds, c.rounding), c.units) << c.seconds;
  EXPECT_DOUBLE_EQ(ZeTimeUnitsToSeconds(25000000), 2.5);
}

}  // namespace

// Conversions between the library's 100 ns time units and other ways of
// counting time (seconds, ticks of a time base, bytes or samples at a rate),
// each with its rounding named by the caller. Header-only; any thread.
#pragma once

#include <stdint.h>

#include <cmath>

#include <duvizeziru/core/types.h>

enum class ZeRounding {
  Nearest,     // half-way values away from zero
  Down,        // toward minus infinity
  Up,          // toward plus infinity
  TowardZero,  // what integer division does
};

namespace ze_time_detail {

// 128 bits: a 64-bit count times a 32-bit numerator times 10^7 fits.
__extension__ typedef __int128 Wide;

inline Wide divide(Wide n, Wide d, ZeRounding rounding) {
  Wide q = n / d;
  Wide r = n % d;
  if (r == 0) return q;
  const bool negative = (n < 0) != (d < 0);
  switch (rounding) {
    case ZeRounding::Nearest:
      if (2 * (r < 0 ? -r : r) >= (d < 0 ? -d : d)) q += negative ? -1 : 1;
      return q;
    case ZeRounding::Down:
      return negative ? q - 1 : q;
    case ZeRounding::Up:
      return negative ? q : q + 1;
    case ZeRounding::TowardZero:
      break;
  }
  return q;
}

// Far-off values stop at the ends of int64; the low end stays clear of
// ZE_NOPTS_VALUE so that a result is never read as "no time".
inline int64_t saturate(Wide value) {
  if (value > INT64_MAX) return INT64_MAX;
  if (value < INT64_MIN + 1) return INT64_MIN + 1;
  return static_cast<int64_t>(value);
}

}  // namespace ze_time_detail

// count steps of num/den seconds each, in 100 ns units. 0 when num or den is
// not positive.
inline int64_t ZeToTimeUnits(int64_t count, int64_t num, int64_t den, ZeRounding rounding) {
  if (num <= 0 || den <= 0) return 0;
  using namespace ze_time_detail;
  return saturate(divide(Wide(count) * num * ZE_TIME_UNITS_PER_SECOND, den, rounding));
}

// units in steps of num/den seconds each: the inverse of ZeToTimeUnits.
inline int64_t ZeFromTimeUnits(int64_t units, int64_t num, int64_t den, ZeRounding rounding) {
  if (num <= 0 || den <= 0) return 0;
  using namespace ze_time_detail;
  return saturate(divide(Wide(units) * den, Wide(num) * ZE_TIME_UNITS_PER_SECOND, rounding));
}

inline double ZeTimeUnitsToSeconds(int64_t units) {
  return static_cast<double>(units) / static_cast<double>(ZE_TIME_UNITS_PER_SECOND);
}

// seconds in 100 ns units; far-off values saturate like the integer forms, a
// NaN gives 0.
inline int64_t ZeSecondsToTimeUnits(double seconds, ZeRounding rounding) {
  const double units = seconds * static_cast<double>(ZE_TIME_UNITS_PER_SECOND);
  if (!(units == units)) return 0;
  if (units >= 9.2e18) return INT64_MAX;
  if (units <= -9.2e18) return INT64_MIN + 1;
  switch (rounding) {
    case ZeRounding::Nearest:
      return std::llround(units);
    case ZeRounding::Down:
      return static_cast<int64_t>(std::floor(units));
    case ZeRounding::Up:
      return static_cast<int64_t>(std::ceil(units));
    case ZeRounding::TowardZero:
      break;
  }
  return static_cast<int64_t>(units);
}

/*
 * Subtracts the time since the program's static initialisation from a limit read once from the
 * environment.
 */
#include "support/test_deadline.h"

#include <stdlib.h>

#include <chrono>

namespace {

// What the watchdog leaves between its stop and ctest's, for the report.
constexpr int kReportSeconds = 3;

const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

int TimeLimitSeconds() {
  const char* limit = getenv("ZE_TEST_TIME_LIMIT");
  return limit ? atoi(limit) : 0;
}

}  // namespace

int ZeTestSecondsLeft() {
  static const int limit = TimeLimitSeconds();
  if (limit <= 0) return -1;
  auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - kProgramStart);
  // With a limit of 60 and 10 seconds spent, 47 are left. A passed deadline gives 0, since -1
  // means no limit.
  int left = limit - kReportSeconds - static_cast<int>(spent.count());
  return left > 0 ? left : 0;
}

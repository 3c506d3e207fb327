// The test programs' main: GoogleTest's, with a watchdog that stops a test
// that hangs (a queue wait that never ends, a decoding thread that is never
// joined) a little before ctest would, saying which test hung.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/test_deadline.h"

namespace {

class ZeTestWatchdog {
public:
  explicit ZeTestWatchdog(int seconds) {
    if (seconds < 0) return;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    m_thread = std::thread([this, seconds] { watch(seconds); });
  }
  ~ZeTestWatchdog() {
    if (!m_thread.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  ZeTestWatchdog(const ZeTestWatchdog&) = delete;
  ZeTestWatchdog& operator=(const ZeTestWatchdog&) = delete;

private:
  void watch(int seconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_wake.wait_until(lock, m_deadline, [this] { return m_done; })) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "\nwatchdog: %s%s%s still runs after %d s, the end of its time: it hangs or is too slow\n",
            test ? test->test_suite_name() : "the test program", test ? "." : "", test ? test->name() : "",
            seconds);
    fflush(stderr);
    abort();
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_done = false;
  std::chrono::steady_clock::time_point m_deadline;
  std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ZeTestWatchdog watchdog(ZeTestSecondsLeft());
  return RUN_ALL_TESTS();
}

/*
 * Tests the core building blocks one by one: waiting objects, a thread, a queue, a block pool,
 * text and file access, size fitting and the log callback. The threaded tests run a second thread
 * against the object under test and join it before they are done with it, while the main thread
 * does the checking. No fixture ties the tests together, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <duvizeziru/core/event.h>
#include <duvizeziru/core/file.h>
#include <duvizeziru/core/geometry.h>
#include <duvizeziru/core/memory_pool.h>
#include <duvizeziru/core/semaphore.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/core/thread.h>
#include <duvizeziru/core/ze_queue.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

// Starting at 1 of 2, the first release fills the semaphore and the next would make 3, so it is
// refused, as is a release of 0. The two waits that succeed and the third that times out confirm
// that the refusals left the count at 2.
TEST(Semaphore, ReleasePastMaximumFailsAndChangesNothing) {
  CZeSemaphore sema(1, 2);
  EXPECT_TRUE(sema.Release(1));
  EXPECT_FALSE(sema.Release(1));
  EXPECT_FALSE(sema.Release(0));
  EXPECT_EQ(sema.GetCount(), 2);
  EXPECT_EQ(sema.Wait(0), ZE_WAIT_OK);
  EXPECT_EQ(sema.Wait(0), ZE_WAIT_OK);
  EXPECT_EQ(sema.Wait(5), ZE_WAIT_TIMEOUT);
}

TEST(SemaphoreThreaded, CloseWakesWaiters) {
  CZeSemaphore sema(0, 4);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = sema.Wait(ZE_INFINITE); });
  // Gives the waiter time to block. Were Close to run first, the test would check a wait on a
  // closed semaphore and not the waking of a sleeping one.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  sema.Close();
  waiter.join();
  EXPECT_EQ(result.load(), ZE_WAIT_FAILED);
  // The count of 0 leaves room below 4, so the refusal comes from the closing.
  EXPECT_FALSE(sema.Release(1));
}

TEST(EventThreaded, ManualResetStaysSet) {
  CZeEvent event;
  EXPECT_EQ(event.Wait(5), ZE_WAIT_TIMEOUT);
  std::thread setter([&] { event.Set(); });
  // Set may run before or after this wait begins; the event stays set, so neither order loses the
  // signal.
  EXPECT_EQ(event.Wait(ZE_INFINITE), ZE_WAIT_OK);
  setter.join();
  EXPECT_EQ(event.Wait(0), ZE_WAIT_OK) << "stays set for every waiter";
  event.Reset();
  EXPECT_EQ(event.Wait(0), ZE_WAIT_TIMEOUT);
}

// Records the argument and the number of runs. seen is a plain pointer written on the new thread,
// so read it after WaitForThreadExit, as the test does.
class CountingThread : public CZeThread {
public:
  std::atomic<int> runs{0};
  void* seen = nullptr;

protected:
  void Execute(void* arg) override {
    seen = arg;
    ++runs;
  }
};

TEST(Threaded, ThreadRunsBodyOnceAndJoins) {
  CountingThread t;
  EXPECT_EQ(t.GetThreadHandle(), nullptr);
  int token = 0;
  ASSERT_TRUE(t.startThread(&token, 0, 0));
  EXPECT_NE(t.GetThreadHandle(), nullptr);
  t.WaitForThreadExit();
  EXPECT_EQ(t.GetThreadHandle(), nullptr);
  EXPECT_EQ(t.runs.load(), 1);
  EXPECT_EQ(t.seen, &token);
  t.WaitForThreadExit();  // no thread: returns at once
}

TEST(QueueThreaded, FifoAcrossThreads) {
  CZeQueue queue;
  EXPECT_EQ(queue.Get(), nullptr);
  // The addresses serve as tags and the values are never read; static storage keeps a thousand
  // ints off the stack.
  static int items[1000];
  std::thread producer([&] {
    for (int& i : items) queue.Put(&i);
  });
  std::vector<void*> got;
  // Get gives null on an empty queue, so the consumer yields and tries again. A lost item would
  // leave this loop running for ever.
  while (got.size() < 1000) {
    if (void* p = queue.Get()) got.push_back(p);
    else std::this_thread::yield();
  }
  producer.join();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(got[i], &items[i]);
  queue.Put(&items[0]);
  queue.Clear();
  EXPECT_EQ(queue.Get(), nullptr);
}

TEST(MemoryPool, ReusesBlocksAndRefusesOversize) {
  CZeMemoryPool pool(72, 16, 16);
  // Asks for 81 bytes from a pool made for 72, which has to fail and not hand out a short block.
  EXPECT_EQ(pool.GetMemory(73 + 8), nullptr);
  std::set<void*> first;
  for (int i = 0; i < 20; ++i) {
    void* b = pool.GetMemory(72);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    first.insert(b);
  }
  // A set drops duplicates, so 20 entries mean that no block was handed out twice while in use.
  // The 20 blocks bring the capacity to 32.
  EXPECT_EQ(first.size(), 20u);
  EXPECT_EQ(pool.GetCapacity(), 32u);
  for (void* b : first) pool.FreeMemory(b);
  // Checks membership and not order: the pool may return the freed blocks in any sequence, as long
  // as no new address appears.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(first.count(pool.GetMemory(72)));
  EXPECT_EQ(pool.GetCapacity(), 32u) << "steady state grows nothing";
}

TEST(Text, Utf8Utf16RoundTrip) {
  const std::string samples[] = {"", "plain", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                                 "\xF0\x9F\x8E\xAC film"};
  for (const std::string& s : samples) EXPECT_EQ(ZeUtf16ToUtf8(ZeUtf8ToUtf16(s)), s);
  EXPECT_EQ(ZeUtf8ToUtf16("\xF0\x9F\x8E\xAC").size(), 2u) << "surrogate pair";
  EXPECT_EQ(ZeUtf8ToUtf16("a\xFFz"), u"a\uFFFDz") << "invalid byte replaced";
  EXPECT_EQ(ZeUtf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong form refused";
  EXPECT_EQ(ZeUtf8ToUtf16(static_cast<const char*>(nullptr)), u"");
  ZeWChar buf[4];
  // Four units of room hold three characters and the terminator, so the copy is cut to "abc" and
  // the result counts 3 without the terminator.
  EXPECT_EQ(ZeWStrCopy(buf, 4, u"abcdef"), 3u);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(ZeWStrLen(u"abc"), 3u);
  EXPECT_EQ(ZeWStrLen(nullptr), 0u);
}

TEST(File, WritesReadsAndSeeksByElements) {
  std::string path = ZeTestOutputPath("caf\xC3\xA9 file.bin");
  std::u16string wpath = ZeUtf8ToUtf16(path);
  {
    CZeFile out(wpath.c_str(), ZE_FILE_CREATE);
    ASSERT_TRUE(out.IsOpen());
    const int values[3] = {1, 2, 3};
    EXPECT_EQ(out.writeBytes(values, 3, 4, 0), 3);
    EXPECT_EQ(out.getFilePos(), 12);
    EXPECT_TRUE(out.Close());
  }
  CZeFile in(wpath.c_str(), ZE_FILE_READ);
  ASSERT_TRUE(in.IsOpen());
  int values[3] = {};
  // The offset is in bytes while reads count elements: skipping 4 of the 12 bytes leaves 8, two
  // whole ints of the three asked for.
  EXPECT_TRUE(in.seek(4, ZE_SEEK_BEGIN));
  EXPECT_EQ(in.readBytes(values, 3, 4), 2) << "only two whole elements remain";
  EXPECT_EQ(values[0], 2);
  EXPECT_EQ(values[1], 3);
  CZeFile missing(u"/nonexistent/dir/file", ZE_FILE_READ);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.readBytes(values, 1, 4), 0);
}

TEST(ExtensionSize, FitsInsideTargetKeepingProportions) {
  struct Case {
    int w, h, tw, th, ew, eh;
  };
  // Source, target, then expected size. 1920x1080 at width 720 is exactly 405 high, and 404 is
  // expected; 1280x720 at height 480 is 853.3 wide, close enough to 854 to take the whole target.
  const Case cases[] = {
      {640, 480, 853, 480, 640, 480},   // 4:3 inside a wider target: side bars
      {1920, 1080, 720, 576, 720, 404}, // 16:9 inside 5:4: bars above and below
      {720, 480, 720, 480, 720, 480},   // same shape: the target itself
      {1280, 720, 854, 480, 854, 480},  // within a pixel: no one-pixel bars
      {0, 480, 720, 480, 720, 480},     // nothing to fit: the target
  };
  for (const Case& c : cases) {
    CZeSize s = ZeExtensionSize(c.w, c.h, c.tw, c.th);
    EXPECT_EQ(s.width, c.ew) << c.w << "x" << c.h << " in " << c.tw << "x" << c.th;
    EXPECT_EQ(s.height, c.eh) << c.w << "x" << c.h << " in " << c.tw << "x" << c.th;
    EXPECT_LE(s.width, c.tw);
    EXPECT_LE(s.height, c.th);
  }
}

TEST(Log, CallbackReceivesFormattedLinesAndDefaultRestores) {
  {
    ZeLogCapture capture;
    // The trailing newline is not part of the message the callback receives.
    CZeObject::LogMessage(ZE_LOG_WARNING, "value %d of %s\n", 7, "eight");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].level, ZE_LOG_WARNING);
    EXPECT_EQ(capture.Lines()[0].message, "value 7 of eight");
  }
  // Default sink again: information is dropped, nothing crashes.
  CZeObject::LogMessage(ZE_LOG_INFO, "dropped");
}

}  // namespace

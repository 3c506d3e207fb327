// A frame queue whose frames cannot be made because memory ran out: the
// writer is told at once each time, however often it tries, and the queue
// works again once memory is back. Run in a child process whose address
// space is capped and then filled.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include <duvizeziru/frames/video_frame_queue.h>

#include "support/address_limit.h"

namespace {

// Takes every byte the cap leaves, in ever smaller pieces.
class MemoryHog {
public:
  MemoryHog() { m_pieces.reserve(1 << 20); }
  ~MemoryHog() { Release(); }
  void Fill() {
    for (size_t size = 1 << 20; size >= 16; size /= 4)
      while (m_pieces.size() < m_pieces.capacity())
        if (void* piece = malloc(size)) m_pieces.push_back(piece);
        else break;
  }
  void Release() {
    for (void* piece : m_pieces) free(piece);
    m_pieces.clear();
  }

private:
  std::vector<void*> m_pieces;
};

// 0: every try without memory failed at once and said why; with memory
// back, frames went through.
int WriteAndReadWithoutMemory() {
  CZeVideoFrameQueue queue(8);
  MemoryHog hog;
  std::atomic<bool> writerDone{false};
  std::atomic<int> read{0};
  std::atomic<bool> readerStarted{false};
  std::thread reader([&] {
    while (!writerDone || queue.GetReadyCount() > 0) {
      if (CZeSemaObject* frame = queue.TryGetReadResource(50)) {
        frame->SignalSemaSucceed();
        ++read;
      }
      readerStarted = true;
    }
  });
  // Each thread's logging state is made on its first lock, as the
  // library's threads do when they start; glibc cannot register its
  // destructor without memory.
  queue.GetResourceCount();
  while (!readerStarted) std::this_thread::yield();
  hog.Fill();
  // More tries than the ring has slots: each used to keep one slot, so
  // the ninth blocked for good with the reader waiting on it.
  int refused = 0;
  for (int i = 0; i < 3 * queue.GetCapacity(); ++i) {
    CZeSemaObject* frame = queue.GetWriteResource();
    if (!frame) ++refused;
    else frame->SignalSemaSucceed();
  }
  const bool told = queue.AllocationFailed();
  hog.Release();
  int written = 0;
  for (; written < 5; ++written) {
    CZeSemaObject* frame = queue.GetWriteResource();
    if (!frame) break;
    frame->SignalSemaSucceed();
  }
  writerDone = true;
  reader.join();
  if (refused != 3 * queue.GetCapacity()) return 10;
  if (!told) return 11;
  if (written != 5 || read != 5) return 12;
  return 0;
}

TEST(FrameQueueMemory, AWriterWithoutMemoryIsToldAndNeverBlocks) {
  if (!ZeAddressLimitWorks()) GTEST_SKIP() << "an address-space cap cannot work under a sanitizer";
  ZeChildOutcome outcome = ZeRunWithAddressLimit([] {}, WriteAndReadWithoutMemory, 64 << 20, 120);
  EXPECT_FALSE(outcome.timedOut) << "writer and reader waited for each other";
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace

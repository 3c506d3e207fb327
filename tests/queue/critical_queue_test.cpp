#include <gtest/gtest.h>

#include <duvizeziru/queue/critical_queue.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/case_name.h"

namespace {

// A pooled object that knows the slot it was made for.
class Item : public CZeSemaObject {
public:
  explicit Item(CZeCriticalQueue* owner) : CZeSemaObject(owner), id(next++) {}
  static std::atomic<int> next;
  int id;
  int payload = 0;
};
std::atomic<int> Item::next{0};

class ItemQueue : public CZeTypedFrameQueue<Item> {
public:
  using CZeTypedFrameQueue::CZeTypedFrameQueue;
  std::atomic<int> created{0};

protected:
  CZeSemaObject* CreateObject() override {
    ++created;
    return CZeTypedFrameQueue::CreateObject();
  }
};

// A queue whose CreateObject fails, as when memory runs out.
class BrokenQueue : public CZeCriticalQueue {
public:
  BrokenQueue() : CZeCriticalQueue(2) {}

protected:
  CZeSemaObject* CreateObject() override { return nullptr; }
};

Item* write(CZeCriticalQueue& q) { return static_cast<Item*>(q.GetWriteResource()); }
Item* tryRead(CZeCriticalQueue& q, int ms = 0) { return static_cast<Item*>(q.TryGetReadResource(ms)); }

TEST(CriticalQueue, CapacityBelowOneFallsBackTo32) {
  for (int caps : {0, -5}) {
    ZeLogCapture log;
    ItemQueue q(caps);
    EXPECT_EQ(q.GetCapacity(), 32);
    EXPECT_EQ(log.Count("Critical Queue Caps must over 1", ZE_LOG_ERROR), 1);
  }
  ZeLogCapture log;
  ItemQueue one(1);
  EXPECT_EQ(one.GetCapacity(), 1);
  EXPECT_TRUE(log.Empty());
}

TEST(CriticalQueue, FailedSignalsHandOutTheSameObjectAgain) {
  ItemQueue q(4);
  Item* w = write(q);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsSemaRead());
  w->SignalSemaFailed();
  EXPECT_EQ(write(q), w) << "writer gets the same slot back";
  w->payload = 42;
  w->SignalSemaSucceed();
  Item* r = tryRead(q);
  ASSERT_EQ(r, w);
  EXPECT_TRUE(r->IsSemaRead());
  r->SignalSemaFailed();
  EXPECT_EQ(tryRead(q), w) << "reader gets the same object again";
  EXPECT_EQ(w->payload, 42);
  w->SignalSemaSucceed();
  EXPECT_EQ(q.GetResourceCount(), 0);
  EXPECT_EQ(tryRead(q, 1), nullptr);
}

TEST(CriticalQueue, PositionsWrapAndObjectsArePooled) {
  ItemQueue q(3);
  std::vector<Item*> firstRound;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 3; ++i) {
      Item* w = write(q);
      ASSERT_NE(w, nullptr);
      if (round == 0) firstRound.push_back(w);
      else EXPECT_EQ(w, firstRound[i]) << "slot " << i << " keeps its object";
      w->payload = round * 10 + i;
      w->SignalSemaSucceed();
      Item* r = tryRead(q);
      ASSERT_EQ(r, w);
      EXPECT_EQ(r->payload, round * 10 + i);
      r->SignalSemaSucceed();
    }
  }
  EXPECT_EQ(q.created.load(), 3) << "one object per slot for the queue's life";
}

TEST(CriticalQueue, EndSeekEmptiesAndNextWriteLandsInSlotZero) {
  ItemQueue q(4);
  std::vector<Item*> slots;
  for (int i = 0; i < 3; ++i) {
    Item* w = write(q);
    slots.push_back(w);
    w->SignalSemaSucceed();
  }
  Item* r = tryRead(q);
  r->SignalSemaSucceed();  // read position now 1, write position 3
  q.BeginSeek();
  q.EndSeek();
  EXPECT_EQ(q.GetResourceCount(), 0);
  EXPECT_EQ(tryRead(q, 1), nullptr);
  EXPECT_EQ(write(q), slots[0]) << "rewound to slot 0";
  // All four slots are free again: four writes succeed without blocking.
  slots[0]->SignalSemaSucceed();
  for (int i = 0; i < 3; ++i) {
    Item* w = static_cast<Item*>(q.TryGetWriteResource(0));
    ASSERT_NE(w, nullptr) << i;
    w->SignalSemaSucceed();
  }
  EXPECT_EQ(q.TryGetWriteResource(0), nullptr);
}

TEST(CriticalQueue, DoubleSucceededReadDoesNotGoNegative) {
  ItemQueue q(4);
  Item* w = write(q);
  w->SignalSemaSucceed();
  Item* r = tryRead(q);
  r->SignalSemaSucceed();
  r->SignalSemaSucceed();  // a host bug: returned twice
  EXPECT_EQ(q.GetResourceCount(), 0);
  EXPECT_EQ(tryRead(q, 1), nullptr);
  // The queue still works and never holds more than its capacity.
  for (int i = 0; i < 4; ++i) {
    Item* x = static_cast<Item*>(q.TryGetWriteResource(0));
    ASSERT_NE(x, nullptr);
    x->SignalSemaSucceed();
  }
  EXPECT_EQ(q.GetResourceCount(), 4);
  EXPECT_EQ(q.TryGetWriteResource(0), nullptr);
}

TEST(CriticalQueue, UnknownAndUnownedObjectsChangeNothing) {
  ItemQueue q(2);
  ItemQueue other(2);
  Item* stranger = write(other);
  stranger->SignalSemaFailed();
  {
    // An object of another queue, signalled through this one's rules.
    Item fake(&q);
    ZeLogCapture log;
    fake.SignalSemaSucceed();
    EXPECT_EQ(log.Count("Can't find Sema Object Exist.", ZE_LOG_ERROR), 1);
    fake.SetSemaRead(true);
    fake.SignalSemaSucceed();
    EXPECT_EQ(log.Count("Can't find Sema Object.", ZE_LOG_ERROR), 1);
  }
  EXPECT_EQ(q.GetResourceCount(), 0);
  Item orphan(nullptr);
  orphan.SignalSemaSucceed();
  orphan.SignalSemaFailed();
  EXPECT_EQ(q.GetResourceCount(), 0);
}

TEST(CriticalQueue, MissingObjectIsReported) {
  BrokenQueue q;
  ZeLogCapture log;
  EXPECT_EQ(q.GetWriteResource(), nullptr);
  EXPECT_EQ(log.Count("Must be use as subobject.", ZE_LOG_ERROR), 1);
}

TEST(CriticalQueue, OutOfOrderSucceedReAnchorsTheRing) {
  ItemQueue q(4);
  Item* a = write(q);
  a->SignalSemaSucceed();  // slot 0 filled, write position 1
  Item* b = write(q);      // slot 1
  b->SignalSemaSucceed();
  Item* r = tryRead(q);
  ASSERT_EQ(r, a);
  // The reader returns slot 0's object after a seek rewound the ring.
  q.ResetResourceCountWithLock();
  r->SignalSemaSucceed();
  EXPECT_EQ(q.GetResourceCount(), 0);
  // Still a working ring of four.
  for (int i = 0; i < 4; ++i) {
    Item* w = static_cast<Item*>(q.TryGetWriteResource(0));
    ASSERT_NE(w, nullptr) << i;
    w->SignalSemaSucceed();
  }
  EXPECT_EQ(q.GetResourceCount(), 4);
}

// The reader holds an object while the ring is emptied (a seek, a flush):
// that object is never handed to the writer again while held, and giving it
// back, either way, leaves the ring where the writer left it.
struct HeldAcrossReset {
  const char* name;
  bool bySeek;
  bool givenBackAsRead;
};

class CriticalQueueLending : public ::testing::TestWithParam<HeldAcrossReset> {
protected:
  static void Reset(ItemQueue& q, bool bySeek) {
    if (bySeek) {
      q.BeginSeek();
      q.EndSeek();
    } else {
      q.ResetResourceCountWithLock();
    }
  }
  static void GiveBack(Item* item, bool asRead) {
    if (asRead) item->SignalSemaSucceed();
    else item->SignalSemaFailed();
  }
};

TEST_P(CriticalQueueLending, HeldObjectIsNeverRefilledAndNothingIsLost) {
  const HeldAcrossReset& c = GetParam();
  ItemQueue q(4);
  for (int i = 0; i < 3; ++i) {
    Item* w = write(q);
    w->payload = i;
    w->SignalSemaSucceed();
  }
  Item* held = tryRead(q);
  ASSERT_NE(held, nullptr);
  Reset(q, c.bySeek);
  // The writer goes round the whole ring while the reader holds its object.
  for (int i = 0; i < 4; ++i) {
    Item* w = static_cast<Item*>(q.TryGetWriteResource(0));
    ASSERT_NE(w, nullptr) << i;
    ASSERT_NE(w, held) << i;
    w->payload = 10 + i;
    w->SignalSemaSucceed();
  }
  EXPECT_EQ(held->payload, 0);
  GiveBack(held, c.givenBackAsRead);
  for (int i = 0; i < 4; ++i) {
    Item* r = tryRead(q);
    ASSERT_NE(r, nullptr) << i;
    EXPECT_EQ(r->payload, 10 + i);
    r->SignalSemaSucceed();
  }
  EXPECT_EQ(tryRead(q, 1), nullptr);
  EXPECT_EQ(q.created.load(), 5) << "four slots and one stand-in";

  // The object given back stands in for the next one held across a reset.
  Item* w = write(q);
  w->SignalSemaSucceed();
  Item* again = tryRead(q);
  ASSERT_NE(again, nullptr);
  Reset(q, c.bySeek);
  for (int i = 0; i < 4; ++i) {
    Item* x = static_cast<Item*>(q.TryGetWriteResource(0));
    ASSERT_NE(x, nullptr) << i;
    ASSERT_NE(x, again) << i;
    x->SignalSemaSucceed();
  }
  GiveBack(again, c.givenBackAsRead);
  EXPECT_EQ(q.created.load(), 5);
  EXPECT_EQ(q.GetResourceCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CriticalQueueLending,
    ::testing::Values(HeldAcrossReset{"SeekThenRead", true, true},
                      HeldAcrossReset{"SeekThenFailed", true, false},
                      HeldAcrossReset{"ResetThenRead", false, true},
                      HeldAcrossReset{"ResetThenFailed", false, false}),
    ZeNameOfCase());

TEST(CriticalQueueThreaded, FullQueueBlocksSeventeenthWriteUntilARead) {
  ItemQueue q(16);
  for (int i = 0; i < 16; ++i) {
    Item* w = write(q);
    ASSERT_NE(w, nullptr);
    w->payload = i;
    w->SignalSemaSucceed();
  }
  EXPECT_EQ(q.TryGetWriteResource(0), nullptr);
  std::atomic<bool> written{false};
  std::thread producer([&] {
    Item* w = write(q);
    written = true;
    w->payload = 16;
    w->SignalSemaSucceed();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(written.load()) << "the 17th write must block";
  Item* r = static_cast<Item*>(q.GetReadResource());
  EXPECT_EQ(r->payload, 0);
  r->SignalSemaSucceed();
  producer.join();
  EXPECT_TRUE(written.load());
  for (int i = 1; i <= 16; ++i) {
    Item* x = static_cast<Item*>(q.GetReadResource());
    EXPECT_EQ(x->payload, i);
    x->SignalSemaSucceed();
  }
}

TEST(CriticalQueueThreaded, ProducerConsumerPassEveryObjectInOrder) {
  ItemQueue q(16);
  const int total = 20000;
  std::thread producer([&] {
    for (int i = 0; i < total; ++i) {
      Item* w = write(q);
      ASSERT_NE(w, nullptr);
      w->payload = i;
      w->SignalSemaSucceed();
    }
  });
  int expected = 0;
  while (expected < total) {
    Item* r = static_cast<Item*>(q.GetReadResource());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->payload, expected);
    ++expected;
    r->SignalSemaSucceed();
  }
  producer.join();
  EXPECT_EQ(q.created.load(), 16);
}

// Ends a test that would hang: after the limit the queue is aborted, so every
// thread blocked on it returns, and the test fails instead of waiting.
class QueueWatchdog {
public:
  QueueWatchdog(CZeCriticalQueue& q, std::chrono::seconds limit)
      : m_thread([this, &q, limit] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_done.wait_for(lock, limit, [this] { return m_stopped; })) {
            m_fired = true;
            q.Abort();
          }
        }) {}
  ~QueueWatchdog() { Stop(); }
  // True when the limit passed first.
  bool Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopped = true;
    }
    m_done.notify_all();
    if (m_thread.joinable()) m_thread.join();
    return m_fired;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_stopped = false;
  bool m_fired = false;
  std::thread m_thread;
};

// A decoding thread empties its ring when it meets a seek's flush while it
// holds a slot, then publishes into that slot: the ring must start again at
// that slot, or the reader is handed an old object (or none) and the writer
// and reader drift apart for good.
TEST(CriticalQueueThreaded, FlushWhileWriterHoldsASlotKeepsFramesInOrder) {
  ItemQueue q(4);
  const int total = 2000;
  const int flushEvery = 7;  // not a multiple of the capacity: any slot may be held
  QueueWatchdog watchdog(q, std::chrono::seconds(20));
  std::thread producer([&] {
    for (int i = 1; i <= total; ++i) {
      Item* w = write(q);
      if (!w) return;
      if (i % flushEvery == 0) q.ResetResourceCountWithLock();
      w->payload = i;
      w->SignalSemaSucceed();
    }
  });
  int last = 0;
  while (last < total) {
    Item* r = static_cast<Item*>(q.GetReadResource());
    if (!r) break;
    int payload = r->payload;
    r->SignalSemaSucceed();
    if (payload <= last) {
      ADD_FAILURE() << "after frame " << last << " the reader was handed frame " << payload;
      break;
    }
    last = payload;
  }
  q.Abort();  // a producer still waiting for a slot returns
  producer.join();
  EXPECT_FALSE(watchdog.Stop()) << "the reader waited for good after frame " << last;
  EXPECT_EQ(last, total) << "the last frame, written after the last flush, arrives";
}

TEST(CriticalQueueThreaded, AbortUnblocksWaitingThreads) {
  ItemQueue q(2);
  std::atomic<bool> returned{false};
  std::thread consumer([&] {
    EXPECT_EQ(q.GetReadResource(), nullptr);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ZeLogCapture log;
  q.Abort();
  consumer.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(log.Count("Failed to wait Read Semaphore.", ZE_LOG_ERROR), 1);
}

}  // namespace

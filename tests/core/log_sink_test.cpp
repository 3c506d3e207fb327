// The log sink as a host meets it: called outside the library's locks, free
// to call the library, on several threads at once, told which file a line
// is about, and never running any more once it has been replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/log.h>
#include <duvizeziru/core/object.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "core/log_sink.h"
#include "support/test_paths.h"

namespace {

struct SeenLine {
  std::string message;
  std::string source;  // "(none)" without one
  bool lockFree;       // the probe lock could be taken from another thread
};

// Records what the Ex sink receives; installed for the test's scope.
class RecordingSink {
public:
  explicit RecordingSink(CZeCriticalSection* probe = nullptr) : m_probe(probe) {
    ZeSetLogCallbackEx(&RecordingSink::callback, this);
  }
  ~RecordingSink() { ZeSetLogCallbackEx(nullptr, nullptr); }

  std::vector<SeenLine> Lines() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }

  // Runs inside the sink for every line before it is recorded.
  std::function<void(const SeenLine&)> onLine;

private:
  static void callback(int, const char* message, const char* source, void* user) {
    auto* self = static_cast<RecordingSink*>(user);
    SeenLine line{message, source ? source : "(none)", true};
    if (self->m_probe) {
      // A recursive lock: only another thread can tell whether it is held.
      std::thread([&] {
        line.lockFree = self->m_probe->TryEnter();
        if (line.lockFree) self->m_probe->Leave();
      }).join();
    }
    if (self->onLine) self->onLine(line);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_lines.push_back(line);
  }

  CZeCriticalSection* m_probe;
  std::mutex m_mutex;
  std::vector<SeenLine> m_lines;
};

TEST(LogSink, LinesLoggedUnderALockArriveAfterItIsLeftInOrder) {
  CZeCriticalSection lock;
  RecordingSink sink(&lock);
  lock.Enter();
  lock.Enter();
  {
    CZeLogSourceScope source("/media/first.mkv");
    CZeObject::LogMessage(ZE_LOG_ERROR, "one %d", 1);
  }
  lock.Leave();
  CZeObject::LogMessage(ZE_LOG_WARNING, "two");
  EXPECT_TRUE(sink.Lines().empty()) << "delivered while a lock was held";
  lock.Leave();
  CZeObject::LogMessage(ZE_LOG_INFO, "three");

  std::vector<SeenLine> lines = sink.Lines();
  ASSERT_EQ(lines.size(), 3u);
  const char* expected[][2] = {
      {"one 1", "/media/first.mkv"}, {"two", "(none)"}, {"three", "(none)"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].message, expected[i][0]);
    EXPECT_EQ(lines[i].source, expected[i][1]) << lines[i].message;
    EXPECT_TRUE(lines[i].lockFree) << lines[i].message;
  }
}

// Runs call on a thread of its own; false when it has not returned in time
// (a deadlocked call is left behind).
template <class TCall>
bool ReturnsWithin(std::chrono::seconds limit, TCall call) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([done, call] {
    call();
    done->set_value();
  }).detach();
  return finished.wait_for(limit) == std::future_status::ready;
}

TEST(LogSink, SinkThatLogsAndCallsTheLibraryDoesNotDeadlock) {
  RecordingSink sink;
  std::atomic<int> outerCalls{0};
  sink.onLine = [&](const SeenLine& line) {
    if (line.message != "outer") return;
    ++outerCalls;
    CZeObject::LogMessage(ZE_LOG_INFO, "inner");
    EXPECT_NE(ZeGetAVErrorDescri(-2), nullptr);
    CZeCriticalSection lock;
    CZeAutoLock held(lock);
    CZeObject::LogMessage(ZE_LOG_INFO, "inner under a lock");
  };
  bool returned = ReturnsWithin(std::chrono::seconds(10), [] {
    CZeObject::LogMessage(ZE_LOG_ERROR, "outer");
    CZeObject::LogMessage(ZE_LOG_ERROR, "after");
  });
  ASSERT_TRUE(returned) << "the sink's own calls into the library deadlocked";
  sink.onLine = nullptr;
  std::vector<SeenLine> lines = sink.Lines();
  std::vector<std::string> messages;
  for (const SeenLine& line : lines) messages.push_back(line.message);
  // What the sink logs comes after the line it was handling, before the
  // thread's next one.
  EXPECT_EQ(messages, (std::vector<std::string>{"outer", "inner", "inner under a lock", "after"}));
  EXPECT_EQ(outerCalls.load(), 1);
}

// A host's sink that runs out of memory throws; the line is lost, the
// process and the library's later lines are not. Lines logged under a lock
// reach the sink from the lock's release, inside a destructor, where an
// escaping exception ends the process.
TEST(LogSink, SinkThatThrowsLosesOnlyItsLine) {
  RecordingSink sink;
  sink.onLine = [](const SeenLine& line) {
    if (line.message.rfind("throws", 0) == 0) throw std::bad_alloc();
  };
  CZeObject::LogMessage(ZE_LOG_ERROR, "throws directly");
  {
    CZeCriticalSection lock;
    CZeAutoLock held(lock);
    CZeObject::LogMessage(ZE_LOG_ERROR, "throws when the lock is left");
    CZeObject::LogMessage(ZE_LOG_ERROR, "kept after it");
  }
  CZeObject::LogMessage(ZE_LOG_ERROR, "last");
  // The sink's calls all ended: replacing it does not wait for ever.
  bool replaced = ReturnsWithin(std::chrono::seconds(10), [] { ZeSetLogCallbackEx(nullptr, nullptr); });
  ASSERT_TRUE(replaced) << "a call that threw still counts as running";
  sink.onLine = nullptr;
  std::vector<std::string> messages;
  for (const SeenLine& line : sink.Lines()) messages.push_back(line.message);
  EXPECT_EQ(messages, (std::vector<std::string>{"kept after it", "last"}));
}

TEST(LogSinkThreaded, ReplacingTheSinkWaitsForItsRunningCalls) {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  struct Flags {
    std::atomic<bool>* entered;
    std::atomic<bool>* finished;
  } flags{&entered, &finished};
  ZeSetLogCallback(
      [](int, const char*, void* user) {
        auto* f = static_cast<Flags*>(user);
        f->entered->store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        f->finished->store(true);
      },
      &flags);
  std::thread logger([] { CZeObject::LogMessage(ZE_LOG_ERROR, "slow"); });
  while (!entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ZeSetLogCallback(nullptr, nullptr);
  // The sink's data may go now: its call has ended.
  EXPECT_TRUE(finished.load());
  logger.join();
}

// The first line about one file waits in the sink for a line about the
// other: decoders log on their own threads, neither waits for the other's
// sink call.
TEST(LogSinkThreaded, DecodersDeliverTheirLinesConcurrentlyWithTheirFiles) {
  ZeInitialiduVizezIru();
  const std::string paths[2] = {ZeTestDataPath("decoding_gop.mkv"),
                                ZeTestDataPath("decoder_mpeg2_ac3.mpg")};
  RecordingSink sink;
  std::mutex mutex;
  std::condition_variable arrived;
  bool secondSeen = false;
  bool firstWaited = false;
  std::atomic<bool> released{false};
  sink.onLine = [&](const SeenLine& line) {
    std::unique_lock<std::mutex> lock(mutex);
    if (line.source == paths[1]) {
      secondSeen = true;
      arrived.notify_all();
    } else if (line.source == paths[0] && line.message == "Finish decode video stream" &&
               !firstWaited) {
      firstWaited = true;
      released = arrived.wait_for(lock, std::chrono::seconds(10), [&] { return secondSeen; });
    }
  };
  {
    std::unique_ptr<CZeDecoder> decoders[2];
    for (int i = 0; i < 2; ++i) {
      decoders[i] = std::make_unique<CZeDecoder>(ZeUtf8ToUtf16(paths[i]).c_str());
      ASSERT_TRUE(decoders[i]->StartDecoder());
    }
    for (int i : {1, 0}) {
      CZeDecoder& d = *decoders[i];
      for (CZeVideoFrame* f = d.GetNextVideoFrame(); f; f = d.GetNextVideoFrame())
        f->SignalSemaSucceed();
      for (CZeAudioFrame* f = d.GetNextAudioFrame(); f; f = d.GetNextAudioFrame())
        f->SignalSemaSucceed();
    }
  }
  sink.onLine = nullptr;
  EXPECT_TRUE(firstWaited);
  EXPECT_TRUE(released.load()) << "a decoder's line waited for another decoder's sink call";
  // Each file's lines name it, the texts as they always were.
  std::vector<SeenLine> lines = sink.Lines();
  for (const std::string& path : paths) {
    int video = 0;
    int audio = 0;
    for (const SeenLine& line : lines) {
      if (line.source != path) continue;
      video += line.message == "Finish decode video stream";
      audio += line.message == "Finish decode audio stream " + path;
    }
    EXPECT_EQ(video, 1) << path;
    EXPECT_EQ(audio, 1) << path;
  }
}

}  // namespace

// Taking frames with a time limit: a host that must stay responsive looks for
// a frame, waits a bounded time for one, and learns when a kind has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "decoder/decoding_support.h"
#include "support/test_paths.h"

namespace {

// A decoder that reads nothing from its file until the test opens the gate:
// its threads run, yet no frame can come.
class CZeGatedDecoder : public CZeDecoder {
public:
  explicit CZeGatedDecoder(const std::string& path) : CZeDecoder(ZeUtf8ToUtf16(path).c_str()) {}
  // The threads call GetPacket below: they stop before this part goes.
  ~CZeGatedDecoder() override {
    Open();
    ExitDecodeThread();
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_opened.notify_all();
  }

protected:
  bool GetPacket(AVPacket* p) override {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_opened.wait(lock, [this] { return m_open; });
    }
    return CZeDecoder::GetPacket(p);
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_opened;
  bool m_open = false;
};

// One kind of frame as the timed calls see it. decoder_avs.mkv holds audio
// (file index 0), video (1) and two text cues (2); the other kinds are
// turned off so that only this kind's thread reads.
struct TimedKind {
  const char* name;
  void (*choose)(CZeDecoder& d);
  CZeSemaObject* (*wait)(CZeDecoder& d, int timeoutMs);
  bool (*finished)(CZeDecoder& d);
  // How much of the kind a whole pull gets, as ffprobe counts it.
  long long (*expected)(const std::string& path);
  long long (*amount)(CZeSemaObject* frame);
};

const TimedKind kKinds[] = {
    {"Video",
     [](CZeDecoder& d) {
       d.SetAudioStreamIndex(-1);
       d.SetSubtitleStreamIndex(-1);
     },
     [](CZeDecoder& d, int ms) -> CZeSemaObject* { return d.WaitNextVideoFrame(ms); },
     [](CZeDecoder& d) { return d.IsVideoFinished(); },
     [](const std::string& path) -> long long { return ZeProbeVideoFrames(path, 1); },
     [](CZeSemaObject*) -> long long { return 1; }},
    {"Audio",
     [](CZeDecoder& d) {
       d.SetVideoStreamIndex(-1);
       d.SetSubtitleStreamIndex(-1);
     },
     [](CZeDecoder& d, int ms) -> CZeSemaObject* { return d.WaitNextAudioFrame(ms); },
     [](CZeDecoder& d) { return d.IsAudioFinished(); },
     [](const std::string& path) { return ZeProbeAudioSamples(path, 0); },
     [](CZeSemaObject* f) -> long long {
       return ZeAudioFrameSamples(*static_cast<CZeAudioFrame*>(f));
     }},
    {"Subtitle",
     [](CZeDecoder& d) {
       d.SetVideoStreamIndex(-1);
       d.SetAudioStreamIndex(-1);
       d.SetSubtitleStreamIndex(0);
     },
     [](CZeDecoder& d, int ms) -> CZeSemaObject* { return d.WaitNextSubtitleFrame(ms); },
     [](CZeDecoder& d) { return d.IsSubtitleFinished(); },
     [](const std::string&) -> long long { return 2; },
     [](CZeSemaObject*) -> long long { return 1; }},
};

using Clock = std::chrono::steady_clock;

// Runs call on another thread; false when it has not returned within 10 s,
// which no wait that should end at once can take. The call is released by
// the decoder's destruction otherwise.
template <class Call>
bool ReturnsSoon(std::future<CZeSemaObject*>& result, Call call) {
  result = std::async(std::launch::async, call);
  return result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

class TimedPullThreaded : public ::testing::TestWithParam<TimedKind> {
protected:
  void SetUp() override {
    ZeInitialiduVizezIru();
    path = ZeTestDataPath("decoder_avs.mkv");
    decoder = std::make_unique<CZeGatedDecoder>(path);
    ASSERT_EQ(decoder->getLastError(), 0u);
    GetParam().choose(*decoder);
  }
  CZeSemaObject* Wait(int timeoutMs) { return GetParam().wait(*decoder, timeoutMs); }
  std::string path;
  std::unique_ptr<CZeGatedDecoder> decoder;
};

// A subtitle stream is chosen after opening, and choosing it starts its
// thread: only video and audio have a time before the start.
class TimedPullBeforeStartThreaded : public TimedPullThreaded {};

TEST_P(TimedPullBeforeStartThreaded, EveryWaitEndsAtOnceWithNothing) {
  std::future<CZeSemaObject*> result;
  for (int timeoutMs : {0, 60000, ZE_INFINITE}) {
    ASSERT_TRUE(ReturnsSoon(result, [&] { return Wait(timeoutMs); })) << timeoutMs;
    EXPECT_EQ(result.get(), nullptr) << timeoutMs;
  }
  EXPECT_FALSE(GetParam().finished(*decoder));
}

TEST_P(TimedPullThreaded, WaitsItsTimeWhileNothingComesThenDeliversEverything) {
  ASSERT_TRUE(decoder->StartDecoder());
  EXPECT_EQ(Wait(0), nullptr);
  const int kTimeoutMs = 80;
  Clock::time_point before = Clock::now();
  EXPECT_EQ(Wait(kTimeoutMs), nullptr);
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(kTimeoutMs));
  EXPECT_FALSE(GetParam().finished(*decoder));

  decoder->Open();
  long long total = 0;
  while (CZeSemaObject* frame = Wait(ZE_INFINITE)) {
    total += GetParam().amount(frame);
    frame->SignalSemaSucceed();
  }
  EXPECT_EQ(total, GetParam().expected(path));
  EXPECT_TRUE(GetParam().finished(*decoder));
}

TEST_P(TimedPullThreaded, AtTheEndWaitsEndAtOnceAndASeekStartsAgain) {
  decoder->Open();
  ASSERT_TRUE(decoder->StartDecoder());
  CZeSemaObject* first = Wait(60000);
  ASSERT_NE(first, nullptr);
  first->SignalSemaSucceed();
  while (CZeSemaObject* frame = Wait(ZE_INFINITE)) frame->SignalSemaSucceed();
  ASSERT_TRUE(GetParam().finished(*decoder));

  std::future<CZeSemaObject*> result;
  for (int timeoutMs : {0, 60000, ZE_INFINITE}) {
    ASSERT_TRUE(ReturnsSoon(result, [&] { return Wait(timeoutMs); })) << timeoutMs;
    EXPECT_EQ(result.get(), nullptr) << timeoutMs;
  }
  ASSERT_TRUE(decoder->SeekMediaFile(0));
  EXPECT_FALSE(GetParam().finished(*decoder));
  CZeSemaObject* again = Wait(60000);
  ASSERT_NE(again, nullptr);
  again->SignalSemaSucceed();
}

// With the other kinds off, the subtitle thread reads the file alone: the
// packets of streams nobody chose give it no reason to wait for another
// thread.
TEST(TimedPullAloneThreaded, SubtitlesReadAloneComeWithinASecond) {
  ZeInitialiduVizezIru();
  CZeDecoder decoder(ZeUtf8ToUtf16(ZeTestDataPath("decoder_avs.mkv")).c_str());
  kKinds[2].choose(decoder);
  ASSERT_TRUE(decoder.StartDecoder());
  for (int64_t pts : {122000, 722000}) {
    CZeSubtitleFrame* cue = decoder.WaitNextSubtitleFrame(1000);
    ASSERT_NE(cue, nullptr) << pts;
    EXPECT_EQ(cue->GetSubtitle()->pts, pts);
    cue->SignalSemaSucceed();
  }
}

std::string KindName(const ::testing::TestParamInfo<TimedKind>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Kinds, TimedPullThreaded, ::testing::ValuesIn(kKinds), KindName);
INSTANTIATE_TEST_SUITE_P(Kinds, TimedPullBeforeStartThreaded,
                         ::testing::ValuesIn(kKinds, kKinds + 2), KindName);

}  // namespace

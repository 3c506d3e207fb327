// What a host can rely on when it holds a frame across a seek, when it asks
// for frames before starting the decoder, and when several of its threads
// read the library's texts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/profiles/encode_context.h>

#include "decoder/decoding_support.h"
#include "support/case_name.h"
#include "support/test_paths.h"

namespace {

const int64_t kSecond = 10000000;
// decoding_gop.mkv: 25 frames a second.
const int64_t kFrameDuration = kSecond / 25;

std::unique_ptr<CZeDecoder> OpenDecoder(const std::string& fixture) {
  ZeInitialiduVizezIru();
  return std::make_unique<CZeDecoder>(ZeUtf8ToUtf16(ZeTestDataPath(fixture)).c_str());
}

// FNV-1a over the first plane's rows.
uint64_t FirstPlaneHash(const CZeVideoFrame& frame) {
  uint64_t hash = 1469598103934665603ull;
  const unsigned char* row = frame.GetPanelData(0);
  int stride = frame.GetStrideSize(0);
  for (int y = 0; row && y < frame.GetFrameHeight(); ++y, row += stride) {
    for (int x = 0; x < stride; ++x) hash = (hash ^ row[x]) * 1099511628211ull;
  }
  return hash;
}

int64_t TakeVideoTimestamp(CZeDecoder& decoder) {
  CZeVideoFrame* frame = decoder.GetNextVideoFrame();
  if (!frame) return -1;
  int64_t t = frame->GetTimestamp();
  frame->SignalSemaSucceed();
  return t;
}

TEST(HostContractThreaded, FrameHeldAcrossASeekStaysUnchangedAndNoFrameIsLost) {
  auto decoder = OpenDecoder("decoding_gop.mkv");
  ASSERT_TRUE(decoder->StartDecoder());
  const int64_t first = TakeVideoTimestamp(*decoder);
  ASSERT_GE(first, 0);
  for (int i = 0; i < 4; ++i) ASSERT_GE(TakeVideoTimestamp(*decoder), 0);
  CZeVideoFrame* held = decoder->GetNextVideoFrame();
  ASSERT_NE(held, nullptr);
  const int64_t heldTime = held->GetTimestamp();
  const uint64_t heldHash = FirstPlaneHash(*held);

  ASSERT_TRUE(decoder->SeekMediaFile(kSecond));
  // More frames than the queue holds: the decoder goes round its whole ring
  // while the host looks at the frame it kept.
  std::vector<int64_t> times;
  for (int i = 0; i < 40; ++i) {
    CZeVideoFrame* frame = decoder->GetNextVideoFrame();
    ASSERT_NE(frame, nullptr) << i;
    ASSERT_NE(frame, held) << i;
    times.push_back(frame->GetTimestamp());
    frame->SignalSemaSucceed();
    ASSERT_EQ(held->GetTimestamp(), heldTime) << i;
    ASSERT_EQ(FirstPlaneHash(*held), heldHash) << i;
  }
  held->SignalSemaSucceed();
  for (int64_t t = TakeVideoTimestamp(*decoder); t >= 0; t = TakeVideoTimestamp(*decoder))
    times.push_back(t);

  // From the first frame after the seek to the end, every picture comes,
  // across the moment the held frame went back too.
  ASSERT_GT(times.size(), 40u);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_EQ(times[i] - times[i - 1], kFrameDuration) << "after frame " << i - 1;
  // ... up to the file's last picture.
  int pictures = ZeProbeVideoFrames(ZeTestDataPath("decoding_gop.mkv"), 0);
  int64_t skipped = (times.front() - first) / kFrameDuration;
  EXPECT_EQ(static_cast<int64_t>(times.size()), pictures - skipped);
}

struct FrameGetter {
  const char* name;
  std::function<void*(CZeDecoder&)> get;
};

class HostContractBeforeStart : public ::testing::TestWithParam<FrameGetter> {};

TEST_P(HostContractBeforeStart, GetterReturnsNullAtOnceThenFramesAfterStart) {
  auto decoder = OpenDecoder("decoding_gop.mkv");
  auto early = std::async(std::launch::async, [&] { return GetParam().get(*decoder); });
  bool returned = early.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // A getter still waiting is released by the start, so the test ends.
  if (!returned) {
    ASSERT_TRUE(decoder->StartDecoder());
  }
  void* frame = early.get();
  ASSERT_TRUE(returned) << "the getter waited for a decoder nobody started";
  EXPECT_EQ(frame, nullptr);
  ASSERT_TRUE(decoder->StartDecoder());
  CZeSemaObject* started = static_cast<CZeSemaObject*>(GetParam().get(*decoder));
  ASSERT_NE(started, nullptr);
  started->SignalSemaSucceed();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostContractBeforeStart,
    ::testing::Values(
        FrameGetter{"Video", [](CZeDecoder& d) -> void* { return d.GetNextVideoFrame(); }},
        FrameGetter{"Audio", [](CZeDecoder& d) -> void* { return d.GetNextAudioFrame(); }}),
    ZeNameOfCase());

// What the text getters read: two files, a file with two audio streams, two
// encode contexts. Decoders are opened and never started.
struct TextSources {
  std::unique_ptr<CZeDecoder> files[2] = {OpenDecoder("decoding_gop.mkv"),
                                          OpenDecoder("decoder_mpeg2_ac3.mpg")};
  std::unique_ptr<CZeDecoder> twoAudio = OpenDecoder("decoder_two_audio.mka");
  CZeEncodecContext contexts[2] = {CZeEncodecContext(ZE_CODEC_MPEG4, nullptr),
                                   CZeEncodecContext(ZE_CODEC_DVDSUB, nullptr)};
};

// A text getter asked for one of two different texts (side 0 or 1).
struct TextGetter {
  const char* name;
  const void* (*get)(TextSources& sources, int side);
  bool wide;
};

// The text a returned pointer shows now.
std::string TextAt(const TextGetter& getter, const void* text) {
  if (!text) return "(null)";
  return getter.wide ? ZeUtf16ToUtf8(static_cast<const ZeWChar*>(text))
                     : std::string(static_cast<const char*>(text));
}

// Two threads take turns: one gets its text and keeps the pointer while the
// other gets the other text; then the first looks at its pointer again.
class HostTextsThreaded : public ::testing::TestWithParam<TextGetter> {};

TEST_P(HostTextsThreaded, EachThreadKeepsItsOwnText) {
  const TextGetter& getter = GetParam();
  TextSources sources;
  auto get = [&](int side) { return getter.get(sources, side); };
  const std::string expected[2] = {TextAt(getter, get(0)), TextAt(getter, get(1))};
  ASSERT_NE(expected[0], expected[1]) << "the two sides must differ to show anything";

  std::mutex mutex;
  std::condition_variable changed;
  int turn = 0;  // which step of the round may run
  auto waitFor = [&](int step) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return turn == step; });
  };
  auto advance = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++turn;
    changed.notify_all();
  };
  const int kRounds = 20;
  std::string seen[2][kRounds];
  // Round r: the keeper (side r % 2) gets its text, the other side gets
  // its own, then the keeper reads its pointer again.
  auto side = [&](int me) {
    for (int r = 0; r < kRounds; ++r) {
      bool keeper = r % 2 == me;
      if (keeper) {
        waitFor(3 * r);
        const void* text = get(me);
        advance();
        waitFor(3 * r + 2);
        seen[me][r] = TextAt(getter, text);
        advance();
      } else {
        waitFor(3 * r + 1);
        seen[me][r] = TextAt(getter, get(me));
        advance();
      }
    }
  };
  std::thread first(side, 0);
  std::thread second(side, 1);
  first.join();
  second.join();
  for (int me = 0; me < 2; ++me)
    for (int r = 0; r < kRounds; ++r)
      EXPECT_EQ(seen[me][r], expected[me]) << "side " << me << " round " << r;
}

const void* DecoderDescription(TextSources& x, int s) { return x.files[s]->getDecoderDescri(); }
const void* VideoCodecName(TextSources& x, int s) { return x.files[s]->GetVideoCodecName(); }
const void* AudioCodecName(TextSources& x, int s) { return x.files[s]->GetAudioCodecName(); }
const void* AudioStreamName(TextSources& x, int s) { return x.twoAudio->GetAudioStreamName(s); }
const void* EncodeDescription(TextSources& x, int s) { return x.contexts[s].getCodecDesci(); }
const void* AVErrorText(TextSources&, int s) { return ZeGetAVErrorDescri(s == 0 ? -2 : -12); }

const TextGetter kTextGetters[] = {
    {"DecoderDescription", DecoderDescription, true}, {"VideoCodecName", VideoCodecName, true},
    {"AudioCodecName", AudioCodecName, true},         {"AudioStreamName", AudioStreamName, true},
    {"EncodeDescription", EncodeDescription, true},   {"AVErrorText", AVErrorText, false},
};

INSTANTIATE_TEST_SUITE_P(Getters, HostTextsThreaded, ::testing::ValuesIn(kTextGetters),
                         ZeNameOfCase());

}  // namespace

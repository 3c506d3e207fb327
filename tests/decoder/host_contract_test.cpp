// What a host can rely on when it holds a frame across a seek and when it
// asks for frames before starting the decoder.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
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
    [](const ::testing::TestParamInfo<FrameGetter>& info) { return info.param.name; });

}  // namespace

// The stereo down-mix of three to eight channels, by channel role.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/resample_context.h>

#include "frames/audio_samples.h"

namespace {

// Physical channels with the numbers of the classic six-channel example
// (left 1000, centre 100, right -200, left surround 50, right surround 60,
// LFE 7), plus back channels for the layouts that have them.
const int16_t FL = 1000, FR = -200, FC = 100, LFE = 7, SL = 50, SR = 60, BC = 30, BL = 20,
              BR = -10;

struct DownmixCase {
  int channels;
  std::vector<int16_t> frame;  // in the library's order for that count
  int16_t left;
  int16_t right;
};

const DownmixCase kCases[] = {
    {3, {FL, FR, BC}, FL + BC, FR + BC},
    {4, {FL, FR, FC, BC}, FL + FC + BC, FR + FC + BC},
    {5, {FL, FR, FC, SL, SR}, 1150, -40},
    {6, {FL, FR, FC, LFE, SL, SR}, 1150, -40},
    {7, {FL, FR, FC, LFE, BC, SL, SR}, FL + FC + SL + BC, FR + FC + SR + BC},
    {8, {FL, FR, FC, LFE, BL, BR, SL, SR}, FL + FC + SL + BL, FR + FC + SR + BR},
};

// Runs whole frames through a context that down-mixes without resampling.
std::vector<int16_t> downmix(int channels, const std::vector<int16_t>& samples) {
  void* context = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_S16, channels, 48000,
                                       ZE_SAMPLE_FMT_S16, 2);
  CZeAudioFrame frame(48000, ZE_SAMPLE_FMT_S16, channels, nullptr);
  ZePutSamples(frame, samples);
  EXPECT_TRUE(frame.Resample(context));
  EXPECT_EQ(frame.GetChannel(), 2);
  ZeFreeResampleContext(context);
  return ZeGetSamples<int16_t>(frame);
}

TEST(ResampleDownmix, EveryChannelCountMixesByRole) {
  for (const DownmixCase& c : kCases) {
    std::vector<int16_t> stereo = downmix(c.channels, c.frame);
    ASSERT_EQ(stereo.size(), 2u) << c.channels << " channels";
    EXPECT_EQ(stereo[0], c.left) << c.channels << " channels";
    EXPECT_EQ(stereo[1], c.right) << c.channels << " channels";
  }
}

TEST(ResampleDownmix, SixChannelBlockShrinksToAThird) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 100; ++i) samples.insert(samples.end(), {FL, FR, FC, LFE, SL, SR});
  void* context = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_S16, 6, 48000, ZE_SAMPLE_FMT_S16, 2);
  CZeAudioFrame frame(48000, ZE_SAMPLE_FMT_S16, 6, nullptr);
  CZeAudioFrame stereo;
  ZePutSamples(frame, samples);
  ASSERT_EQ(frame.GetDataSize(), 1200);
  ASSERT_TRUE(frame.Resample(&stereo, context));
  EXPECT_EQ(stereo.GetDataSize(), 400);
  EXPECT_EQ(stereo.GetSampleRate(), 48000);
  std::vector<int16_t> mixed = ZeGetSamples<int16_t>(stereo);
  for (size_t i = 0; i < mixed.size(); i += 2) {
    ASSERT_EQ(mixed[i], 1150);
    ASSERT_EQ(mixed[i + 1], -40);
  }
  EXPECT_EQ(frame.GetDataSize(), 1200);  // the source is untouched
  EXPECT_EQ(frame.GetChannel(), 6);
  ZeFreeResampleContext(context);
}

TEST(ResampleDownmix, SumsClipInsteadOfWrapping) {
  for (const DownmixCase& c : kCases) {
    std::vector<int16_t> loud(c.channels, 30000);
    std::vector<int16_t> quiet(c.channels, -30000);
    std::vector<int16_t> both = loud;
    both.insert(both.end(), quiet.begin(), quiet.end());
    std::vector<int16_t> stereo = downmix(c.channels, both);
    EXPECT_EQ(stereo, (std::vector<int16_t>{32767, 32767, -32768, -32768}))
        << c.channels << " channels";
  }
}

// Long blocks of loud, varied samples (the mixer works on several frames at
// a time where it can): every frame is its sides' sums, clipped.
TEST(ResampleDownmix, LongBlocksMatchTheSumsFrameByFrame) {
  // Positions of each side's channels, by the layouts named above.
  const std::vector<std::vector<int>> leftOf = {
      {}, {}, {}, {0, 2}, {0, 2, 3}, {0, 2, 3}, {0, 2, 4}, {0, 2, 4, 5}, {0, 2, 4, 6}};
  const std::vector<std::vector<int>> rightOf = {
      {}, {}, {}, {1, 2}, {1, 2, 3}, {1, 2, 4}, {1, 2, 5}, {1, 2, 4, 6}, {1, 2, 5, 7}};
  uint32_t seed = 12345;
  for (int channels = 3; channels <= 8; ++channels) {
    const int frames = 1003;
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int16_t& s : samples) {
      seed = seed * 1664525u + 1013904223u;
      s = static_cast<int16_t>(seed >> 16);
    }
    std::vector<int16_t> stereo = downmix(channels, samples);
    ASSERT_EQ(stereo.size(), 2u * frames);
    for (int f = 0; f < frames; ++f) {
      int left = 0, right = 0;
      for (int c : leftOf[channels]) left += samples[f * channels + c];
      for (int c : rightOf[channels]) right += samples[f * channels + c];
      ASSERT_EQ(stereo[2 * f], std::clamp(left, -32768, 32767)) << channels << " ch, frame " << f;
      ASSERT_EQ(stereo[2 * f + 1], std::clamp(right, -32768, 32767)) << channels << " ch, frame " << f;
    }
  }
}

// Every input format gives the same stereo as its signed 16-bit equivalent.
// Values are multiples of 256 so that 8-bit input holds them exactly.
TEST(ResampleDownmix, EveryInputFormatIsBroughtToSigned16First) {
  const std::vector<int> values = {2560, -512, 256, 256, 512, 768};  // FL FR FC LFE SL SR
  const int16_t left = 2560 + 256 + 512;
  const int16_t right = -512 + 256 + 768;
  for (ZeSampleFormat format : {ZE_SAMPLE_FMT_U8, ZE_SAMPLE_FMT_S16, ZE_SAMPLE_FMT_S32,
                                ZE_SAMPLE_FMT_FLT, ZE_SAMPLE_FMT_DBL}) {
    CZeAudioFrame frame(48000, format, 6, nullptr);
    uint8_t* p = frame.GetDataPointer();
    for (size_t i = 0; i < values.size(); ++i) {
      int v = values[i];
      switch (format) {
        case ZE_SAMPLE_FMT_U8: p[i] = static_cast<uint8_t>(v / 256 + 128); break;
        case ZE_SAMPLE_FMT_S16: { int16_t s = static_cast<int16_t>(v); memcpy(p + 2 * i, &s, 2); break; }
        case ZE_SAMPLE_FMT_S32: { int32_t s = v * 65536; memcpy(p + 4 * i, &s, 4); break; }
        case ZE_SAMPLE_FMT_FLT: { float s = v / 32768.0f; memcpy(p + 4 * i, &s, 4); break; }
        default: { double s = v / 32768.0; memcpy(p + 8 * i, &s, 8); break; }
      }
    }
    frame.SetDecodeDataSize(frame.GetBitsPerSampleFormat() / 8 * 6);
    void* context = ZeGetResampleContext(48000, format, 6, 48000, ZE_SAMPLE_FMT_S16, 2);
    ASSERT_TRUE(frame.Resample(context)) << "format " << format;
    EXPECT_EQ(ZeGetSamples<int16_t>(frame), (std::vector<int16_t>{left, right}))
        << "format " << format;
    ZeFreeResampleContext(context);
  }
}

// Float input mixed to float stereo at the same rate: the mixed signed
// 16-bit stereo is converted back, so values survive within one step.
TEST(ResampleDownmix, FloatSixChannelsToFloatStereo) {
  const float in[6] = {0.25f, -0.125f, 0.0625f, 0.5f, 0.03125f, 0.0f};
  std::vector<float> samples;
  for (int i = 0; i < 64; ++i) samples.insert(samples.end(), in, in + 6);
  void* context = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_FLT, 6, 48000, ZE_SAMPLE_FMT_FLT, 2);
  CZeAudioFrame frame(48000, ZE_SAMPLE_FMT_FLT, 6, nullptr);
  ZePutSamples(frame, samples);
  ASSERT_TRUE(frame.Resample(context));
  std::vector<float> stereo = ZeGetSamples<float>(frame);
  ASSERT_EQ(stereo.size(), 128u);
  EXPECT_NEAR(stereo[0], 0.25f + 0.0625f + 0.03125f, 1.0 / 32768);
  EXPECT_NEAR(stereo[1], -0.125f + 0.0625f, 1.0 / 32768);
  ZeFreeResampleContext(context);
}

}  // namespace

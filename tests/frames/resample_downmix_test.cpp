// The stereo down-mix of three to eight channels, by channel role: front at
// full level, centre and surround/back at -3 dB, back-centre at -6 dB, each
// side divided by the sum of its levels.
#include <gtest/gtest.h>

#include <string.h>

#include <math.h>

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

// Worked by hand from the levels, e.g. six channels:
// left (1000 + 0.7071 * 100 + 0.7071 * 50) / 2.4142 = 458.2.
const DownmixCase kCases[] = {
    {3, {FL, FR, BC}, 677, -123},
    {4, {FL, FR, FC, BC}, 492, -52},
    {5, {FL, FR, FC, SL, SR}, 458, -36},
    {6, {FL, FR, FC, LFE, SL, SR}, 458, -36},
    {7, {FL, FR, FC, LFE, BC, SL, SR}, 385, -25},
    {8, {FL, FR, FC, LFE, BL, BR, SL, SR}, 359, -30},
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
    ASSERT_EQ(mixed[i], 458);
    ASSERT_EQ(mixed[i + 1], -36);
  }
  EXPECT_EQ(frame.GetDataSize(), 1200);  // the source is untouched
  EXPECT_EQ(frame.GetChannel(), 6);
  ZeFreeResampleContext(context);
}

// Every channel at full scale stays at full scale: the levels are
// normalised, so the loudest input cannot clip.
TEST(ResampleDownmix, FullScaleInputNeverClips) {
  for (const DownmixCase& c : kCases) {
    std::vector<int16_t> loud(c.channels, 32767);
    std::vector<int16_t> quiet(c.channels, -32768);
    std::vector<int16_t> both = loud;
    both.insert(both.end(), quiet.begin(), quiet.end());
    std::vector<int16_t> stereo = downmix(c.channels, both);
    EXPECT_EQ(stereo, (std::vector<int16_t>{32767, 32767, -32768, -32768}))
        << c.channels << " channels";
  }
}

// Long blocks of loud, varied samples (the mixer works on several frames at
// a time where it can): every frame is its sides' level-weighted mean,
// rounded to nearest.
TEST(ResampleDownmix, LongBlocksMatchTheWeightedMeanFrameByFrame) {
  struct Input {
    int channel;
    double level;
  };
  const double c = M_SQRT1_2;
  // Each side's channels and levels, by the layouts named above.
  const std::vector<std::vector<Input>> leftOf = {
      {}, {}, {},
      {{0, 1}, {2, 0.5}},
      {{0, 1}, {2, c}, {3, 0.5}},
      {{0, 1}, {2, c}, {3, c}},
      {{0, 1}, {2, c}, {4, c}},
      {{0, 1}, {2, c}, {4, 0.5}, {5, c}},
      {{0, 1}, {2, c}, {4, c}, {6, c}}};
  const std::vector<std::vector<Input>> rightOf = {
      {}, {}, {},
      {{1, 1}, {2, 0.5}},
      {{1, 1}, {2, c}, {3, 0.5}},
      {{1, 1}, {2, c}, {4, c}},
      {{1, 1}, {2, c}, {5, c}},
      {{1, 1}, {2, c}, {4, 0.5}, {6, c}},
      {{1, 1}, {2, c}, {5, c}, {7, c}}};
  auto mean = [](const std::vector<Input>& side, const int16_t* frame) {
    double sum = 0, levels = 0;
    for (const Input& in : side) {
      sum += in.level * frame[in.channel];
      levels += in.level;
    }
    return static_cast<int16_t>(lround(sum / levels));
  };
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
      const int16_t* frame = &samples[static_cast<size_t>(f) * channels];
      ASSERT_EQ(stereo[2 * f], mean(leftOf[channels], frame)) << channels << " ch, frame " << f;
      ASSERT_EQ(stereo[2 * f + 1], mean(rightOf[channels], frame)) << channels << " ch, frame " << f;
    }
  }
}

// Every input format gives the same stereo as its signed 16-bit equivalent.
// Values are multiples of 256 so that 8-bit input holds them exactly.
TEST(ResampleDownmix, EveryInputFormatIsBroughtToSigned16First) {
  const std::vector<int> values = {2560, -512, 256, 256, 512, 768};  // FL FR FC LFE SL SR
  const int16_t left = 1285;   // (2560 + 0.7071 * (256 + 512)) / 2.4142
  const int16_t right = 88;    // (-512 + 0.7071 * (256 + 768)) / 2.4142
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
  EXPECT_NEAR(stereo[0], (0.25 + M_SQRT1_2 * (0.0625 + 0.03125)) / (1 + 2 * M_SQRT1_2), 1.0 / 32768);
  EXPECT_NEAR(stereo[1], (-0.125 + M_SQRT1_2 * 0.0625) / (1 + 2 * M_SQRT1_2), 1.0 / 32768);
  ZeFreeResampleContext(context);
}

}  // namespace

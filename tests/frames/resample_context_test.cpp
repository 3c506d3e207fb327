// The resampler context: refusals, reuse, rate conversion across blocks and
// the bounded output buffer.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/resample_context.h>

#include "frames/audio_samples.h"
#include "frames/resample_context_imp.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

std::vector<int16_t> readRawS16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

void writeRaw(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * 2));
}

// Interleaved stereo sine, amplitude in signed 16-bit units.
std::vector<int16_t> stereoSine(double frequency, int rate, int frames, double amplitude) {
  std::vector<int16_t> samples(2 * static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    auto v = static_cast<int16_t>(lrint(amplitude * sin(2 * M_PI * frequency * i / rate)));
    samples[2 * i] = v;
    samples[2 * i + 1] = v;
  }
  return samples;
}

// Feeds the samples block by block through one context and one frame, the
// way the muxer does, and appends what each run hands out.
std::vector<int16_t> resampleInBlocks(void* context, const std::vector<int16_t>& input,
                                      int channels, int inputRate, int blockFrames) {
  std::vector<int16_t> output;
  CZeAudioFrame frame;
  for (size_t start = 0; start < input.size(); start += blockFrames * channels) {
    size_t end = std::min(input.size(), start + static_cast<size_t>(blockFrames) * channels);
    frame.SetDecodeFormat(inputRate, ZE_SAMPLE_FMT_S16, channels);
    ZePutSamples(frame, std::vector<int16_t>(input.begin() + start, input.begin() + end));
    EXPECT_TRUE(frame.Resample(context));
    std::vector<int16_t> out = ZeGetSamples<int16_t>(frame);
    output.insert(output.end(), out.begin(), out.end());
  }
  return output;
}

// Whatever the context still holds at the end of the stream.
void appendTail(void* context, std::vector<int16_t>& output) {
  std::vector<int16_t> tail(65536);
  int bytes;
  while ((bytes = static_cast<CZeResampleContext*>(context)->Flush(
              reinterpret_cast<uint8_t*>(tail.data()), static_cast<int>(tail.size() * 2))) > 0) {
    output.insert(output.end(), tail.begin(), tail.begin() + bytes / 2);
  }
}

// Frequency from the rising zero crossings of one channel of interleaved
// stereo, interpolated between samples.
double measureFrequency(const std::vector<int16_t>& stereo, int rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < stereo.size() / 2; ++i) {
    int a = stereo[2 * (i - 1)], b = stereo[2 * i];
    if (a < 0 && b >= 0) {
      double t = (i - 1) + static_cast<double>(-a) / (b - a);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return (crossings - 1) * rate / (last - first);
}

double rms(const std::vector<int16_t>& stereo, size_t fromFrame, size_t toFrame) {
  double sum = 0;
  for (size_t i = fromFrame; i < toFrame; ++i) sum += double(stereo[2 * i]) * stereo[2 * i];
  return sqrt(sum / (toFrame - fromFrame));
}

TEST(ResampleContext, MoreThanEightChannelsAreRefusedOnce) {
  ZeLogCapture log;
  void* context = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_S16, 9, 48000, ZE_SAMPLE_FMT_S16, 2);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(log.Count("Can't support 9  > 8 channel resample.", ZE_LOG_ERROR), 1);
  CZeAudioFrame frame(48000, ZE_SAMPLE_FMT_S16, 9, nullptr);
  CZeAudioFrame other;
  ZePutSamples<int16_t>(frame, std::vector<int16_t>(18, 5));
  EXPECT_FALSE(frame.Resample(context));
  EXPECT_FALSE(frame.Resample(&other, context));
  EXPECT_EQ(frame.GetChannel(), 9);
  EXPECT_EQ(ZeGetSamples<int16_t>(frame), std::vector<int16_t>(18, 5));
  EXPECT_EQ(other.GetChannel(), 2);
  EXPECT_EQ(log.Lines().size(), 1u);
  ZeFreeResampleContext(context);
}

// Conversions that cannot be made: logged once at construction, every run
// fails and leaves the frame as it was.
TEST(ResampleContext, RefusedConversionsFailEveryRun) {
  struct Case {
    int inRate, inFormat, inChannels, outRate, outFormat, outChannels;
    const char* message;
  } cases[] = {
      {44100, 1, 2, 48000, -1, 2,
       "Can't support resample from:44100 sample rate, 2 channel, 16 sample format; to:48000 "
       "sample rate, 2 channel, 0 sample format"},
      {44100, 1, 2, 0, 1, 2,
       "Can't support resample from:44100 sample rate, 2 channel, 16 sample format; to:0 "
       "sample rate, 2 channel, 16 sample format"},
      {48000, 7, 6, 48000, 1, 2,
       "Can't support resample from:48000 sample rate, 2 channel, 0 sample format; to:48000 "
       "sample rate, 2 channel, 16 sample format"},
      {22050, 1, 1, 44100, 1, 0,
       "Can't support resample from:22050 sample rate, 1 channel, 16 sample format; to:44100 "
       "sample rate, 0 channel, 16 sample format"},
  };
  for (const Case& c : cases) {
    ZeLogCapture log;
    void* context = ZeGetResampleContext(c.inRate, static_cast<ZeSampleFormat>(c.inFormat),
                                         c.inChannels, c.outRate,
                                         static_cast<ZeSampleFormat>(c.outFormat), c.outChannels);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(log.Count(c.message, ZE_LOG_ERROR), 1) << c.message;
    CZeAudioFrame frame(c.inRate, static_cast<ZeSampleFormat>(c.inFormat), c.inChannels, nullptr);
    ZePutSamples<int16_t>(frame, std::vector<int16_t>(48, 3));
    EXPECT_FALSE(frame.Resample(context));
    EXPECT_FALSE(frame.Resample(context));
    EXPECT_EQ(frame.GetDataSize(), 96);
    EXPECT_EQ(frame.GetSampleRate(), c.inRate);
    EXPECT_EQ(log.Lines().size(), 1u) << c.message;
    ZeFreeResampleContext(context);
  }
}

TEST(ResampleContext, AdjustKeepsAMatchingContextAndReplacesAnother) {
  void* context = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_S16, 6, 44100, ZE_SAMPLE_FMT_S16, 2);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(ZeAdjustResampleContext(context, 48000, ZE_SAMPLE_FMT_S16, 6, 44100,
                                    ZE_SAMPLE_FMT_S16, 2),
            context);
  // Each of the six values counts; the old context is destroyed each time
  // (the leak checker would report it otherwise).
  const int changed[6][6] = {{44100, 1, 6, 44100, 1, 2}, {48000, 3, 6, 44100, 1, 2},
                             {48000, 1, 2, 44100, 1, 2}, {48000, 1, 6, 48000, 1, 2},
                             {48000, 1, 6, 44100, 3, 2}, {48000, 1, 6, 44100, 1, 1}};
  for (const auto& v : changed) {
    void* next = ZeAdjustResampleContext(context, v[0], static_cast<ZeSampleFormat>(v[1]), v[2],
                                         v[3], static_cast<ZeSampleFormat>(v[4]), v[5]);
    ASSERT_NE(next, nullptr);
    auto* made = static_cast<CZeResampleContext*>(next);
    EXPECT_TRUE(made->HasValues(v[0], static_cast<ZeSampleFormat>(v[1]), v[2], v[3],
                                static_cast<ZeSampleFormat>(v[4]), v[5]));
    context = ZeAdjustResampleContext(next, 48000, ZE_SAMPLE_FMT_S16, 6, 44100,
                                      ZE_SAMPLE_FMT_S16, 2);
    ASSERT_NE(context, nullptr);
  }
  void* fresh = ZeAdjustResampleContext(nullptr, 8000, ZE_SAMPLE_FMT_U8, 1, 8000,
                                        ZE_SAMPLE_FMT_S16, 1);
  EXPECT_NE(fresh, nullptr);
  ZeFreeResampleContext(fresh);
  ZeFreeResampleContext(context);
  ZeFreeResampleContext(nullptr);
}

// 48 kHz 5.1 to 44.1 kHz stereo is the down-mix followed by resampling the
// mixed stereo; the ffmpeg CLI, mixing at the same levels (front 1, centre
// and surround 0.7071, over their sum 2.4142) and resampling the same way,
// agrees with what comes out.
TEST(ResampleContext, SixChannelsTo44100StereoMixThenResample) {
  std::vector<int16_t> input = readRawS16(ZeTestDataPath("audio_tones_51_48k.s16"));
  ASSERT_EQ(input.size(), 12000u * 6);
  void* context = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_S16, 6, 44100, ZE_SAMPLE_FMT_S16, 2);
  ASSERT_TRUE(static_cast<CZeResampleContext*>(context)->HasResampler());
  std::vector<int16_t> ours = resampleInBlocks(context, input, 6, 48000, 1536);
  appendTail(context, ours);

  const double sum = 1 + 2 * M_SQRT1_2;
  std::vector<int16_t> mixed;
  for (size_t i = 0; i < input.size(); i += 6) {
    mixed.push_back(static_cast<int16_t>(lround((input[i] + M_SQRT1_2 * input[i + 2] + M_SQRT1_2 * input[i + 4]) / sum)));
    mixed.push_back(static_cast<int16_t>(lround((input[i + 1] + M_SQRT1_2 * input[i + 2] + M_SQRT1_2 * input[i + 5]) / sum)));
  }
  void* stereo = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_S16, 2, 44100, ZE_SAMPLE_FMT_S16, 2);
  std::vector<int16_t> viaStereo = resampleInBlocks(stereo, mixed, 2, 48000, 1536);
  appendTail(stereo, viaStereo);
  EXPECT_EQ(ours, viaStereo);

  std::string reference = ZeTestOutputPath("resample_51_reference.s16");
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -hide_banner -loglevel error -y -f s16le -ar 48000 "
               "-ch_layout '5.1(side)' -i '" + ZeTestDataPath("audio_tones_51_48k.s16") +
                   "' -af 'pan=stereo|c0=0.414214*c0+0.292893*c2+0.292893*c4|"
                   "c1=0.414214*c1+0.292893*c2+0.292893*c5,aresample=44100:filter_size=16:"
                   "phase_shift=10:linear_interp=0:cutoff=0.8' -f s16le '" + reference + "'",
               &status);
  ASSERT_EQ(status, 0);
  std::vector<int16_t> theirs = readRawS16(reference);
  ASSERT_EQ(theirs.size(), ours.size());
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, abs(ours[i] - theirs[i]));
  // The mix is rounded to 16 bits before resampling and the resampled value
  // again: within a step of rounding each.
  EXPECT_LE(worst, 2);
  ZeFreeResampleContext(stereo);
  ZeFreeResampleContext(context);
}

// 5.1 to 5.1 at another rate keeps every channel where it was: each input
// channel holds its own level, and each output channel comes out with it.
TEST(ResampleContext, MultichannelOutputKeepsItsChannels) {
  const int frames = 4800;
  const int16_t levels[6] = {1000, -2000, 3000, -4000, 5000, -6000};
  std::vector<int16_t> input(static_cast<size_t>(frames) * 6);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < 6; ++c) input[static_cast<size_t>(i) * 6 + c] = levels[c];
  }
  void* context = ZeGetResampleContext(44100, ZE_SAMPLE_FMT_S16, 6, 48000, ZE_SAMPLE_FMT_S16, 6);
  ASSERT_NE(context, nullptr);
  std::vector<int16_t> out = resampleInBlocks(context, input, 6, 44100, 1536);
  ASSERT_GT(out.size(), 6u * 4000);
  // Past the filter's start-up, every channel holds its own level.
  for (size_t i = 6 * 100; i < out.size() - 6 * 100; i += 6) {
    for (int c = 0; c < 6; ++c) ASSERT_NEAR(out[i + c], levels[c], 40) << "channel " << c;
  }
  ZeFreeResampleContext(context);
}

// A 1 kHz tone resampled 44.1 to 48 kHz in blocks keeps its pitch and level,
// and the blocks lose nothing at their boundaries: the result is sample for
// sample the one of a single run.
TEST(ResampleContext, SineKeepsFrequencyAndLevelAcrossBlocks) {
  const double amplitude = 16384;
  std::vector<int16_t> input = stereoSine(1000, 44100, 44100, amplitude);
  void* blocks = ZeGetResampleContext(44100, ZE_SAMPLE_FMT_S16, 2, 48000, ZE_SAMPLE_FMT_S16, 2);
  void* whole = ZeGetResampleContext(44100, ZE_SAMPLE_FMT_S16, 2, 48000, ZE_SAMPLE_FMT_S16, 2);
  std::vector<int16_t> inBlocks = resampleInBlocks(blocks, input, 2, 44100, 1152);
  std::vector<int16_t> inOne = resampleInBlocks(whole, input, 2, 44100, 44100);
  EXPECT_EQ(inBlocks, inOne);
  // Only the resampler's short delay is still inside; the tail brings it out.
  EXPECT_GT(inBlocks.size(), 2u * (48000 - 64));
  appendTail(blocks, inBlocks);
  EXPECT_NEAR(static_cast<double>(inBlocks.size()) / 2, 48000, 1);

  double frequency = measureFrequency(inBlocks, 48000);
  EXPECT_NEAR(frequency, 1000, 0.05);
  double level = 20 * log10(rms(inBlocks, 4800, 43200) / (amplitude / sqrt(2.0)));
  EXPECT_NEAR(level, 0, 0.05) << "dB";
  writeRaw(ZeTestOutputPath("resample_sine_48k.s16"), inBlocks);
  ZeFreeResampleContext(blocks);
  ZeFreeResampleContext(whole);
}

// Mono reaches both sides at full level and stereo becomes the average of
// its sides, with or without a rate change.
TEST(ResampleContext, MonoAndStereoConvertAtFullLevel) {
  struct Case {
    int inRate, inChannels, outRate, outChannels;
    std::vector<int16_t> frame;
    std::vector<int16_t> expected;
  } cases[] = {
      {44100, 1, 44100, 2, {8000}, {8000, 8000}},
      {44100, 2, 44100, 1, {8000, 2000}, {5000}},
      {22050, 1, 48000, 2, {8000}, {8000, 8000}},
      {48000, 2, 32000, 1, {8000, 2000}, {5000}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> input;
    for (int i = 0; i < c.inRate / 10; ++i) input.insert(input.end(), c.frame.begin(), c.frame.end());
    void* context = ZeGetResampleContext(c.inRate, ZE_SAMPLE_FMT_S16, c.inChannels, c.outRate,
                                         ZE_SAMPLE_FMT_S16, c.outChannels);
    std::vector<int16_t> out = resampleInBlocks(context, input, c.inChannels, c.inRate, 1024);
    ASSERT_GT(out.size(), 200u);
    // Past the filter's start-up every frame is the converted constant.
    for (size_t i = 100; i < out.size(); ++i) {
      ASSERT_NEAR(out[i], c.expected[i % c.expected.size()], 1)
          << c.inChannels << " to " << c.outChannels << " channels at " << c.outRate;
    }
    ZeFreeResampleContext(context);
  }
}

// A rate increase on a full block makes more than the buffer holds: the run
// fills the buffer exactly and keeps the rest for the following runs.
TEST(ResampleContext, OutputNeverPassesTheBufferAndTheRestComesNext) {
  const int rate = 8000;
  std::vector<int16_t> input(ZE_AUDIO_FRAME_BUFFER_SIZE / 2);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>(i % 4000 - 2000);
  void* context = ZeGetResampleContext(rate, ZE_SAMPLE_FMT_S16, 1, 48000, ZE_SAMPLE_FMT_S16, 2);
  void* reference = ZeGetResampleContext(rate, ZE_SAMPLE_FMT_S16, 1, 48000, ZE_SAMPLE_FMT_S16, 2);

  CZeAudioFrame frame(rate, ZE_SAMPLE_FMT_S16, 1, nullptr);
  ZePutSamples(frame, input);
  ASSERT_TRUE(frame.Resample(context));
  EXPECT_EQ(frame.GetDataSize(), ZE_AUDIO_FRAME_BUFFER_SIZE);
  std::vector<int16_t> handedOut = ZeGetSamples<int16_t>(frame);
  // Small blocks of silence follow; each run hands out kept samples first.
  for (int run = 0; run < 20; ++run) {
    frame.SetDecodeFormat(rate, ZE_SAMPLE_FMT_S16, 1);
    frame.genSliceSample(80);
    ASSERT_TRUE(frame.Resample(context));
    ASSERT_LE(frame.GetDataSize(), ZE_AUDIO_FRAME_BUFFER_SIZE);
    std::vector<int16_t> out = ZeGetSamples<int16_t>(frame);
    handedOut.insert(handedOut.end(), out.begin(), out.end());
  }
  appendTail(context, handedOut);

  // The same samples through one run into a buffer large enough.
  input.resize(input.size() + 20 * 80, 0);
  std::vector<int16_t> expected(input.size() * 12 + 4096);
  auto* ref = static_cast<CZeResampleContext*>(reference);
  int bytes = ref->Run(reinterpret_cast<const uint8_t*>(input.data()),
                       static_cast<int>(input.size() * 2),
                       reinterpret_cast<uint8_t*>(expected.data()),
                       static_cast<int>(expected.size() * 2));
  ASSERT_GT(bytes, ZE_AUDIO_FRAME_BUFFER_SIZE);
  expected.resize(bytes / 2);
  appendTail(reference, expected);
  EXPECT_EQ(handedOut.size(), expected.size());
  EXPECT_TRUE(handedOut == expected);
  ZeFreeResampleContext(context);
  ZeFreeResampleContext(reference);
}

// Without a resampler (down-mix only) the output can also outgrow the
// buffer: 3 bytes of 8-bit input a frame become 4 bytes of stereo.
TEST(ResampleContext, DownmixOnlyOutputIsBoundedToo) {
  const int frames = ZE_AUDIO_FRAME_BUFFER_SIZE / 3;
  CZeAudioFrame frame(48000, ZE_SAMPLE_FMT_U8, 3, nullptr);
  for (int i = 0; i < frames * 3; ++i) frame.GetDataPointer()[i] = static_cast<uint8_t>(i % 3 + 129);
  frame.SetDecodeDataSize(frames * 3);
  void* context = ZeGetResampleContext(48000, ZE_SAMPLE_FMT_U8, 3, 48000, ZE_SAMPLE_FMT_S16, 2);
  ASSERT_FALSE(static_cast<CZeResampleContext*>(context)->HasResampler());
  ASSERT_TRUE(frame.Resample(context));
  EXPECT_EQ(frame.GetDataSize(), ZE_AUDIO_FRAME_BUFFER_SIZE);
  int total = frame.GetDataSize() / 4;
  // The next block (one frame) comes after the frames kept from this one.
  frame.SetDecodeFormat(48000, ZE_SAMPLE_FMT_U8, 3);
  uint8_t last[3] = {128, 128, 200};
  memcpy(frame.GetDataPointer(), last, 3);
  frame.SetDecodeDataSize(3);
  ASSERT_TRUE(frame.Resample(context));
  std::vector<int16_t> out = ZeGetSamples<int16_t>(frame);
  total += static_cast<int>(out.size() / 2);
  EXPECT_EQ(total, frames + 1);
  // FL 1, FR 2, BC 3 (each step of 8-bit is 256), back-centre at half level
  // over the levels' sum 1.5: left (1 + 1.5) / 1.5, right (2 + 1.5) / 1.5.
  EXPECT_EQ(out[0], 427);
  EXPECT_EQ(out[1], 597);
  EXPECT_EQ(out[out.size() - 2], 6144);  // BC 72 alone: 36 / 1.5
  EXPECT_EQ(out.back(), 6144);
  ZeFreeResampleContext(context);
}

}  // namespace

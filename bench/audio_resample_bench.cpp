// One minute of 48 kHz 5.1 signed 16-bit audio to 44.1 kHz stereo, block by
// block as the muxer does it: through CZeAudioFrame::Resample (down-mix in
// the context, then FFmpeg's resampler) against swr_convert called directly
// with the same settings on stereo that was down-mixed beforehand.
//
// Our overhead is (BM_FrameResampleInPlace - BM_FrameFillOnly) /
// BM_SwrConvertDirect - 1: filling the frame stands in for the decoder and
// is not resampling work.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/resample_context.h>

#include "core/av_ptr.h"
#include "frames/downmix.h"

namespace {

const int kInputRate = 48000;
const int kOutputRate = 44100;
const int kSeconds = 60;
const int kFrames = kInputRate * kSeconds;

// FL FR FC LFE SL SR, a tone on each, as a decoder would deliver them.
const std::vector<int16_t>& sixChannelMinute() {
  static const std::vector<int16_t> samples = [] {
    const double tones[6] = {220, 330, 440, 55, 550, 660};
    std::vector<int16_t> s(static_cast<size_t>(kFrames) * 6);
    for (int i = 0; i < kFrames; ++i) {
      for (int c = 0; c < 6; ++c) {
        s[6 * static_cast<size_t>(i) + c] =
            static_cast<int16_t>(6000 * sin(2 * M_PI * tones[c] * i / kInputRate));
      }
    }
    return s;
  }();
  return samples;
}

// The same minute already down-mixed (left FL+FC+SL, right FR+FC+SR).
const std::vector<int16_t>& stereoMinute() {
  static const std::vector<int16_t> samples = [] {
    const std::vector<int16_t>& six = sixChannelMinute();
    std::vector<int16_t> s(static_cast<size_t>(kFrames) * 2);
    for (size_t i = 0; i < static_cast<size_t>(kFrames); ++i) {
      s[2 * i] = static_cast<int16_t>(std::clamp(six[6 * i] + six[6 * i + 2] + six[6 * i + 4], -32768, 32767));
      s[2 * i + 1] = static_cast<int16_t>(std::clamp(six[6 * i + 1] + six[6 * i + 2] + six[6 * i + 5], -32768, 32767));
    }
    return s;
  }();
  return samples;
}

ZeSwrContextPtr makeDirectResampler() {
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &stereo, AV_SAMPLE_FMT_S16,
                      kInputRate, 0, nullptr);
  ZeSwrContextPtr swr(raw);
  av_opt_set_int(swr.get(), "filter_size", 16, 0);
  av_opt_set_int(swr.get(), "phase_shift", 10, 0);
  av_opt_set_int(swr.get(), "linear_interp", 0, 0);
  av_opt_set_double(swr.get(), "cutoff", 0.8, 0);
  swr_init(swr.get());
  return swr;
}

void BM_SwrConvertDirect(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const std::vector<int16_t>& input = stereoMinute();
  std::vector<uint8_t> output(ZE_AUDIO_FRAME_BUFFER_SIZE);
  const int outCapacity = ZE_AUDIO_FRAME_BUFFER_SIZE / 4;
  for (auto _ : state) {
    ZeSwrContextPtr swr = makeDirectResampler();
    int64_t produced = 0;
    for (int start = 0; start < kFrames; start += block) {
      const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(input.data() + 2 * static_cast<size_t>(start))};
      uint8_t* out[1] = {output.data()};
      produced += swr_convert(swr.get(), out, outCapacity, in, std::min(block, kFrames - start));
    }
    benchmark::DoNotOptimize(produced);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

// Copying each block into the frame, as the decoder does before the muxer
// resamples it.
void fillFrame(CZeAudioFrame& frame, const std::vector<int16_t>& input, int start, int frames) {
  frame.SetDecodeFormat(kInputRate, ZE_SAMPLE_FMT_S16, 6);
  memcpy(frame.GetDataPointer(), input.data() + 6 * static_cast<size_t>(start),
         static_cast<size_t>(frames) * 12);
  frame.SetDecodeDataSize(frames * 12);
}

void BM_FrameFillOnly(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const std::vector<int16_t>& input = sixChannelMinute();
  CZeAudioFrame frame;
  for (auto _ : state) {
    for (int start = 0; start < kFrames; start += block) {
      fillFrame(frame, input, start, std::min(block, kFrames - start));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_FrameResampleInPlace(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const std::vector<int16_t>& input = sixChannelMinute();
  CZeAudioFrame frame;
  for (auto _ : state) {
    void* context = ZeGetResampleContext(kInputRate, ZE_SAMPLE_FMT_S16, 6, kOutputRate,
                                         ZE_SAMPLE_FMT_S16, 2);
    int64_t produced = 0;
    for (int start = 0; start < kFrames; start += block) {
      fillFrame(frame, input, start, std::min(block, kFrames - start));
      if (!frame.Resample(context)) state.SkipWithError("Resample failed");
      produced += frame.GetDataSize();
    }
    benchmark::DoNotOptimize(produced);
    ZeFreeResampleContext(context);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

// The down-mix alone, the part of our work the direct call does not do.
void BM_DownmixOnly(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const std::vector<int16_t>& input = sixChannelMinute();
  std::vector<uint8_t> mixed(static_cast<size_t>(block) * 4);
  for (auto _ : state) {
    for (int start = 0; start < kFrames; start += block) {
      ZeDownmixToStereoS16(reinterpret_cast<const uint8_t*>(input.data() + 6 * static_cast<size_t>(start)),
                           ZE_SAMPLE_FMT_S16, 6, std::min(block, kFrames - start), mixed.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

// On a shared machine the fastest repetition is the steadiest figure.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// 1536 frames: an AC-3 block; 48000: one second, the largest block a frame holds.
BENCHMARK(BM_SwrConvertDirect)->Arg(1536)->Arg(48000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_FrameFillOnly)->Arg(1536)->Arg(48000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_DownmixOnly)->Arg(1536)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_FrameResampleInPlace)->Arg(1536)->Arg(48000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();

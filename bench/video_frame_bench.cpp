// What a frame conversion costs over the bare scaler: SetFrameFormat against
// sws_scale called directly with the same flags on buffers of the same layout.
// The frame is refilled with the source picture between conversions, outside
// the timing.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <string.h>

#include <duvizeziru/frames/video_frame.h>

#include "core/legacy_ids.h"
#include "frames/resize_context.h"

namespace {

struct Geometry {
  int sourceWidth, sourceHeight;
  ZePixFormat sourceFormat;
  int width, height;
  ZePixFormat format;
};

const Geometry kToBgra = {720, 480, ZE_PIX_FMT_YUV420P, 720, 480, ZE_PIX_FMT_BGRA};
const Geometry kDownscale = {1280, 720, ZE_PIX_FMT_YUV420P, 720, 480, ZE_PIX_FMT_YUV420P};
const Geometry kHdToDvd = {1920, 1080, ZE_PIX_FMT_YUV420P, 720, 406, ZE_PIX_FMT_YUV420P};

// A decoded-looking source picture: a gradient in luma, flat chroma.
AVFrame* makeSource(const Geometry& g) {
  AVFrame* frame = av_frame_alloc();
  frame->width = g.sourceWidth;
  frame->height = g.sourceHeight;
  frame->format = ZeToAVPixelFormat(g.sourceFormat);
  av_frame_get_buffer(frame, 0);
  for (int r = 0; r < g.sourceHeight; ++r)
    for (int c = 0; c < g.sourceWidth; ++c) frame->data[0][r * frame->linesize[0] + c] = static_cast<uint8_t>(r + c);
  memset(frame->data[1], 100, static_cast<size_t>(frame->linesize[1]) * (g.sourceHeight / 2));
  memset(frame->data[2], 150, static_cast<size_t>(frame->linesize[2]) * (g.sourceHeight / 2));
  return frame;
}

void frameConversion(benchmark::State& state, const Geometry& g) {
  AVFrame* source = makeSource(g);
  CZeVideoFrame frame;
  for (auto _ : state) {
    state.PauseTiming();
    frame.CopyFromAVFrame(source, g.sourceWidth, g.sourceHeight, 0, 0, g.sourceFormat);
    state.ResumeTiming();
    if (!frame.SetFrameFormat(g.width, g.height, g.format)) state.SkipWithError("conversion failed");
  }
  av_frame_free(&source);
}

// The muxer's encoder fit: a 16:9 HD picture letterboxed on a square-pixel
// 720x480 picture, one scale (threaded for pictures this large).
void frameFit(benchmark::State& state, const Geometry& g) {
  AVFrame* source = makeSource(g);
  CZeVideoFrame frame;
  const CZeRect area(0, (480 - g.height) / 2 & ~1, g.width, g.height);
  for (auto _ : state) {
    state.PauseTiming();
    frame.CopyFromAVFrame(source, g.sourceWidth, g.sourceHeight, 0, 0, g.sourceFormat);
    state.ResumeTiming();
    if (!frame.FitIntoArea(720, 480, g.format, area)) state.SkipWithError("fit failed");
  }
  av_frame_free(&source);
}

// The bare scaler on pictures laid out exactly as the frame lays them out.
void bareScaler(benchmark::State& state, const Geometry& g) {
  AVFrame* decoded = makeSource(g);
  CZeVideoFrame source;
  source.CopyFromAVFrame(decoded, g.sourceWidth, g.sourceHeight, 0, 0, g.sourceFormat);
  CZeVideoFrame destination(g.width, g.height, g.format);
  SwsContext* scaler = sws_getContext(g.sourceWidth, g.sourceHeight, ZeToAVPixelFormat(g.sourceFormat),
                                      g.width, g.height, ZeToAVPixelFormat(g.format), SWS_BICUBIC,
                                      nullptr, nullptr, nullptr);
  for (auto _ : state) {
    // The same pause as the frame's refill, so both sides carry its cost.
    state.PauseTiming();
    state.ResumeTiming();
    int rows = sws_scale(scaler, source.GetPictureData(), source.GetPictureLinesize(), 0,
                         g.sourceHeight, destination.GetPictureData(), destination.GetPictureLinesize());
    benchmark::DoNotOptimize(rows);
  }
  sws_freeContext(scaler);
  av_frame_free(&decoded);
}

// A new scaler for every conversion, as a frame without a kept scaler does.
void newScalerEachTime(benchmark::State& state, const Geometry& g) {
  AVFrame* decoded = makeSource(g);
  CZeVideoFrame source;
  source.CopyFromAVFrame(decoded, g.sourceWidth, g.sourceHeight, 0, 0, g.sourceFormat);
  CZeVideoFrame destination(g.width, g.height, g.format);
  for (auto _ : state) {
    CZeResizeContext context(g.sourceWidth, g.sourceHeight, g.sourceFormat, g.width, g.height, g.format);
    benchmark::DoNotOptimize(context.Scale(*source.GetAVPicture(), g.sourceHeight, *destination.GetAVPicture()));
  }
  av_frame_free(&decoded);
}

}  // namespace

BENCHMARK_CAPTURE(frameConversion, yuv420p_720x480_to_bgra, kToBgra)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bareScaler, yuv420p_720x480_to_bgra, kToBgra)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(newScalerEachTime, yuv420p_720x480_to_bgra, kToBgra)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frameConversion, yuv420p_1280x720_to_720x480, kDownscale)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bareScaler, yuv420p_1280x720_to_720x480, kDownscale)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(newScalerEachTime, yuv420p_1280x720_to_720x480, kDownscale)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(frameFit, yuv420p_1920x1080_letterboxed_720x480, kHdToDvd)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(bareScaler, yuv420p_1920x1080_to_720x406, kHdToDvd)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

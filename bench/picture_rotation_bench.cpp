// What turning decoded pictures upright costs per picture, against a plain
// copy of the same planes (the least any delivery of a picture costs).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include "frames/picture_rotation.h"

namespace {

// The caller frees the frame. Size and format must be set before av_frame_get_buffer, which works
// out the planes from them.
AVFrame* makePicture(int width, int height) {
  AVFrame* frame = av_frame_alloc();
  frame->width = width;
  frame->height = height;
  frame->format = AV_PIX_FMT_YUV420P;
  av_frame_get_buffer(frame, 0);
  for (int p = 0; p < 3; ++p) {
    const int rows = p ? height / 2 : height;
    // Fills each row to its full linesize, padding included, so the memory has been touched before
    // timing starts.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < frame->linesize[p]; ++c) frame->data[p][r * frame->linesize[p] + c] = static_cast<uint8_t>(r * 3 + c);
  }
  return frame;
}

void BM_TurnPicture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int degrees = static_cast<int>(state.range(2));
  AVFrame* source = makePicture(width, height);
  // One rotator serves all iterations, so anything it keeps between calls is reused.
  CZePictureRotator rotator;
  for (auto _ : state) benchmark::DoNotOptimize(rotator.Rotate(source, width, height, AV_PIX_FMT_YUV420P, degrees));
  av_frame_free(&source);
}

void BM_CopyPicture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  AVFrame* source = makePicture(width, height);
  AVFrame* copy = makePicture(width, height);
  for (auto _ : state) {
    // Copies only the visible width of each row, stepping by each frame's own linesize.
    av_image_copy(copy->data, copy->linesize, const_cast<const uint8_t**>(source->data), source->linesize,
                  AV_PIX_FMT_YUV420P, width, height);
    // Keeps the compiler from treating the copied bytes as unused.
    benchmark::ClobberMemory();
  }
  av_frame_free(&source);
  av_frame_free(&copy);
}

}  // namespace

// Width, height, degrees. Both picture sizes also appear in BM_CopyPicture, so each turn has a
// plain copy of its own size to compare with.
BENCHMARK(BM_TurnPicture)->Args({1920, 1080, 90})->Args({1920, 1080, 180})->Args({1920, 1080, 270})->Args({1280, 720, 90});
BENCHMARK(BM_CopyPicture)->Args({1920, 1080})->Args({1280, 720});
BENCHMARK_MAIN();

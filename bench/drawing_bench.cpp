// Cost of the per-frame subtitle work: a bitmap blend into a PAL-sized YUV
// frame, and a text subtitle drawn on a BGRA frame.
#include <benchmark/benchmark.h>

#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

namespace {

// Replaces the rects pointer without freeing an earlier array, so call it once per frame. The
// array comes from av_mallocz because avsubtitle_free releases it with FFmpeg's allocator.
void AddRect(CZeSubtitleFrame& frame, AVSubtitleRect* rect) {
  AVSubtitle* sub = frame.GetSubtitle();
  sub->rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
  sub->rects[0] = rect;
  sub->num_rects = 1;
}

void BM_BlendBitmapSubtitle(benchmark::State& state) {
  CZeSubtitleFrame subtitle;
  AVSubtitleRect* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  rect->type = SUBTITLE_BITMAP;
  // Ends at column 661 and row 561, so the whole bitmap lies inside the 720x576 frame. The odd x
  // and y start it in the middle of a 2x2 chroma block of 4:2:0.
  rect->x = 61, rect->y = 481, rect->w = 600, rect->h = 80;
  rect->nb_colors = 4;
  rect->linesize[0] = 600;
  rect->data[0] = static_cast<uint8_t*>(av_mallocz(600 * 80));
  // Cycles through the four indices; 600 divides by 4, so each row starts at index 0 and each
  // colour covers 12000 pixels.
  for (int i = 0; i < 600 * 80; ++i) rect->data[0][i] = i % 4;
  rect->data[1] = static_cast<uint8_t*>(av_mallocz(AVPALETTE_SIZE));
  uint32_t palette[4] = {0x00108080u, 0xFFEB8080u, 0x80108080u, 0xC0515A5Au};
  memcpy(rect->data[1], palette, sizeof(palette));
  AddRect(subtitle, rect);
  CZeVideoFrame frame(720, 576, ZE_PIX_FMT_YUV420P);
  // The frame is not reset between iterations.
  for (auto _ : state) benchmark::DoNotOptimize(subtitle.BlendSubtitle(&frame));
  state.SetItemsProcessed(state.iterations() * 600 * 80);
}
BENCHMARK(BM_BlendBitmapSubtitle);

void BM_DrawTextSubtitle(benchmark::State& state) {
  CZeSubtitleFrame subtitle;
  AVSubtitleRect* rect = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  rect->type = SUBTITLE_TEXT;
  // Duplicated with FFmpeg's allocator, to match how avsubtitle_free releases text.
  rect->text = av_strdup("A subtitle line of ordinary length,\nwith a second line below it");
  AddRect(subtitle, rect);
  CZeVideoFrame frame(720, 576, ZE_PIX_FMT_BGRA);
  for (auto _ : state) benchmark::DoNotOptimize(subtitle.BlendSubtitle(&frame));
}
BENCHMARK(BM_DrawTextSubtitle);

}  // namespace

BENCHMARK_MAIN();

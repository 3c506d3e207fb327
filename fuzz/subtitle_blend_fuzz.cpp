// Subtitle records come from files: blending any bitmap geometry or any text
// onto a frame must stay inside the frame's and the record's memory.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <duvizeziru/core/log.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

namespace {

// Refused rectangles are expected here; their log lines are not.
void dropLogLine(int, const char*, void*) {}
// The initialiser runs before the first input; the comma operator drops the call's result and
// yields true.
const bool kQuiet = (ZeSetLogCallback(dropLogLine, nullptr), true);

// Reads past the end give 0, so a short input still yields a complete record.
struct Reader {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (!size) return 0;
    --size;
    return *data++;
  }
  // The cast brings the sign back: bytes FF FF give -1.
  int Signed16() { return static_cast<int16_t>(Byte() | Byte() << 8); }
};

void AddBitmap(CZeSubtitleFrame& subtitle, Reader& in) {
  AVSubtitleRect* rect = subtitle.GetSubtitle()->rects[0];
  rect->type = SUBTITLE_BITMAP;
  // The remainder keeps its sign, so positions run from -99 to 99: -250 gives -50, left of the
  // frame.
  rect->x = in.Signed16() % 100;
  rect->y = in.Signed16() % 100;
  rect->w = in.Byte() % 80;
  rect->h = in.Byte() % 80;
  rect->nb_colors = 1 + in.Byte() % 256;
  // Adds 0 to 3 padding bytes per row, so the line size can exceed the width.
  rect->linesize[0] = rect->w + in.Byte() % 4;
  // The extra byte keeps the allocation non-empty when width or height is 0. Width 10, padding 2
  // and height 5 give 61.
  size_t bytes = static_cast<size_t>(rect->linesize[0]) * rect->h + 1;
  rect->data[0] = static_cast<uint8_t*>(av_mallocz(bytes));
  rect->data[1] = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(rect->nb_colors) * 4));
  // Pixels the input does not reach stay zero from av_mallocz.
  for (size_t i = 0; i < bytes && in.size; ++i) rect->data[0][i] = in.Byte();
  for (int i = 0; i < rect->nb_colors * 4 && in.size; ++i) rect->data[1][i] = in.Byte();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  uint8_t mode = in.Byte();
  // Sizes run from 8 to 97, odd ones included: byte 200 gives 28.
  int width = 8 + in.Byte() % 90, height = 8 + in.Byte() % 90;
  CZeVideoFrame frame(width, height, ZE_PIX_FMT_YUV420P);
  CZeSubtitleFrame subtitle;
  AVSubtitle* record = subtitle.GetSubtitle();
  record->rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
  record->rects[0] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  record->num_rects = 1;
  if (mode % 2 == 0) {
    AddBitmap(subtitle, in);
  } else {
    record->rects[0]->type = SUBTITLE_TEXT;
    // The text is whatever follows the three bytes read above; av_strdup stops at its first zero
    // byte.
    std::string text(reinterpret_cast<const char*>(in.data), in.size);
    record->rects[0]->text = av_strdup(text.c_str());
  }
  subtitle.BlendSubtitle(&frame);
  return 0;
}

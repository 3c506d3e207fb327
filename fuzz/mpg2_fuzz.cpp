// Feeds arbitrary bytes, in packets of every size, through the MPEG-2
// decoder, with flushes and the end-of-stream drain.
#include <duvizeziru/codecs/mpg2_codec.h>

#include <duvizeziru/core/log.h>

#include "builtin_codec_fuzz_input.h"

// Rejected frames are logged; writing each line would slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ZeSetLogCallback([](int, const char*, void*) {}, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZeFuzzContext context(AV_CODEC_ID_MPEG2VIDEO);
  if (!context.Get() || ZeOpenMpg2Codec(context.Get()) != 0) return 0;
  AVFrame* frame = av_frame_alloc();
  ZeFuzzPackets packets(data, size);
  bool flush = false;
  int got = 0;
  while (AVPacket* packet = packets.Next(&flush)) {
    if (flush) ZeFlushMpg2Codec(context.Get());
    uint8_t* start = packet->data;
    while (packet->size > 0) {
      frame->reordered_opaque = 1;
      int used = ZeDecodeMpg2Codec(context.Get(), frame, &got, packet);
      if (used <= 0) break;
      if (got) {
        // Touch the picture's corners: it must lie inside the buffer.
        volatile uint8_t sink = frame->data[0][0];
        sink = frame->data[2][(frame->height / 2 - 1) * frame->linesize[2] + frame->linesize[2] - 1];
        (void)sink;
      }
      packet->data += used;
      packet->size -= used;
    }
    packet->data = start;
  }
  for (int i = 0; i < 8; ++i) {
    ZeDecodeMpg2Codec(context.Get(), frame, &got, nullptr);
    if (!got) break;
  }
  av_frame_free(&frame);
  ZeCloseMpg2Codec(context.Get());
  return 0;
}

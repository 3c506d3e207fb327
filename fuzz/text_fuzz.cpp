// Feeds arbitrary bytes as SubRip and plain-text packets through the text
// decoder and releases each subtitle as its consumers do.
#include <duvizeziru/codecs/text_codec.h>

#include "builtin_codec_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZeFuzzContext context(size && (data[0] & 1) ? AV_CODEC_ID_SUBRIP : AV_CODEC_ID_TEXT);
  if (!context.Get() || ZeOpenTextCodec(context.Get()) != 0) return 0;
  ZeFuzzPackets packets(data, size);
  bool flush = false;
  while (AVPacket* packet = packets.Next(&flush)) {
    AVSubtitle subtitle{};
    int got = 0;
    if (ZeDecodeTextCodec(context.Get(), &subtitle, &got, packet) != packet->size) __builtin_trap();
    if (got) avsubtitle_free(&subtitle);
  }
  ZeCloseTextCodec(context.Get());
  return 0;
}

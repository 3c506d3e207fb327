// Feeds arbitrary bytes, in packets of every size, through the DTS
// decoder, with flushes; the output buffer is exactly as large as the
// decoder says it must be, so any overrun shows.
#include <vector>

#include <duvizeziru/codecs/dts_codec.h>

#include <duvizeziru/core/log.h>

#include "builtin_codec_fuzz_input.h"

// Rejected frames are logged; writing each line would slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ZeSetLogCallback([](int, const char*, void*) {}, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZeFuzzContext context(AV_CODEC_ID_DTS);
  if (!context.Get() || ZeOpenDTSCodec(context.Get()) != 0) return 0;
  std::vector<short> samples(49152 / sizeof(short));
  ZeFuzzPackets packets(data, size);
  bool flush = false;
  while (AVPacket* packet = packets.Next(&flush)) {
    if (flush) ZeFlushDTSCodec(context.Get());
    uint8_t* start = packet->data;
    while (packet->size > 0) {
      int produced = static_cast<int>(samples.size() * sizeof(short));
      int used = ZeDecodeDTSCodec(context.Get(), samples.data(), &produced, packet);
      if (used <= 0 || produced < 0 || produced > static_cast<int>(samples.size() * sizeof(short))) {
        if (used <= 0) break;
        __builtin_trap();
      }
      packet->data += used;
      packet->size -= used;
    }
    packet->data = start;
  }
  ZeCloseDTSCodec(context.Get());
  return 0;
}

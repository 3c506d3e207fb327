// Arbitrary bytes through the A52 decoder (see ZeFuzzAudioDecoder).
#include <duvizeziru/codecs/a52_codec.h>
#include <duvizeziru/core/log.h>

#include "builtin_codec_fuzz_input.h"

// Rejected frames are logged; writing each line would slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ZeSetLogCallback([](int, const char*, void*) {}, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ZeFuzzAudioCodec codec = {AV_CODEC_ID_AC3, ZeOpenA52Codec, ZeDecodeA52Codec,
                                         ZeFlushA52Codec, ZeCloseA52Codec};
  return ZeFuzzAudioDecoder(codec, data, size);
}

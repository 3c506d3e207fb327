// Arbitrary bytes through the DTS decoder (see ZeFuzzAudioDecoder).
#include <duvizeziru/codecs/dts_codec.h>
#include <duvizeziru/core/log.h>

#include "builtin_codec_fuzz_input.h"

// Rejected frames are logged; writing each line would slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ZeSetLogCallback([](int, const char*, void*) {}, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ZeFuzzAudioCodec codec = {AV_CODEC_ID_DTS, ZeOpenDTSCodec, ZeDecodeDTSCodec,
                                         ZeFlushDTSCodec, ZeCloseDTSCodec};
  return ZeFuzzAudioDecoder(codec, data, size);
}

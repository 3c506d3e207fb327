// Arbitrary bytes through the decoder's own readers of packet contents: the
// DVD subtitle colour-map search, the MPEG audio frame length, the DTS sync
// search. Each must stay inside the bytes it is given.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "decoder/audio_frame_check.h"
#include "decoder/subtitle_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so any read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const uint8_t* packet = bytes.empty() ? nullptr : bytes.data();
  int length = static_cast<int>(bytes.size());
  int colormap[4] = {-1, -1, -1, -1};
  if (ZeFindSpuColormap(packet, length, colormap)) {
    for (int index : colormap)
      if (index < 0 || index > 15) __builtin_trap();
  }
  if (length >= 4 && ZeMpegAudioFrameLength(packet) < 0) __builtin_trap();
  int sync = ZeFindDtsSync(packet, length);
  if (sync >= 0 && sync + 4 > length) __builtin_trap();
  return 0;
}

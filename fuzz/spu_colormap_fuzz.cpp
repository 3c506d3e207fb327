// Feeds arbitrary bytes to the DVD colour-map search. The offsets inside an
// SPU packet come from the packet itself, so every read must stay inside it,
// and whatever map is found holds four palette indexes of 0 to 15.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "decoder/subtitle_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A copy of exactly size bytes, so a read one past the end is caught.
  std::vector<uint8_t> packet(data, data + size);
  int colormap[4] = {0, 0, 0, 0};
  if (!ZeFindSpuColormap(packet.empty() ? nullptr : packet.data(), int(size), colormap)) return 0;
  for (int index : colormap)
    if (index < 0 || index > 15) __builtin_trap();
  return 0;
}

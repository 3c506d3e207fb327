// Feeds arbitrary bytes to the encode-context loader. Whatever loads must
// save, load back to the same length and save to the same bytes again.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include <duvizeziru/core/log.h>
#include <duvizeziru/profiles/encode_context.h>

namespace {

void DropLine(int, const char*, void*) {}

std::vector<uint8_t> SaveBytes(CZeEncodecContext& context) {
  void* data = nullptr;
  int size = 0;
  if (!context.saveData(&data, size)) __builtin_trap();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// The getters that read names and chosen entries must stay inside the lists.
void Exercise(CZeEncodecContext& context) {
  volatile uint64_t sink = 0;
  volatile double duration = context.getUsedFramerate();
  (void)duration;
  const ZeWChar* text = context.getCodecDesci();
  while (*text) sink = sink + *text++;
  sink = sink + uint64_t(context.getUsedWidth()) + uint64_t(context.getUsedHeight());
  sink = sink + uint64_t(context.getUsedFramerateNum()) + uint64_t(context.getUsedFramerateDen());
  sink = sink + uint64_t(context.getCodecQuality()) + uint64_t(context.getUsedSampleFormat());
  context.setCodecQuality(ZE_QUALITY_NORMAL);
  context.setUsedResolution(640, 480);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZeSetLogCallback(&DropLine, nullptr);
  if (size > (1u << 20)) return 0;
  // A copy of exactly size bytes, so any read past the end is caught.
  std::vector<uint8_t> input(data, data + size);
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  int used = context.loadData(input.empty() ? nullptr : input.data(), int(size));
  if (used < 0 || size_t(used) > size) __builtin_trap();
  if (used == 0) return 0;
  Exercise(context);

  std::vector<uint8_t> saved = SaveBytes(context);
  CZeEncodecContext again(ZE_CODEC_NONE, nullptr);
  if (again.loadData(saved.data(), int(saved.size())) != int(saved.size())) __builtin_trap();
  std::vector<uint8_t> resaved = SaveBytes(again);
  if (resaved != saved) __builtin_trap();
  return 0;
}

// Feeds arbitrary bytes to the muxer-context loader, into a profile that
// already holds contexts (so slot reuse and deletion are exercised). Whatever
// loads must save, load back to the same length and save to the same bytes.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include <duvizeziru/core/log.h>
#include <duvizeziru/profiles/muxer_context.h>

namespace {

void DropLine(int, const char*, void*) {}

// Copies the bytes out, so the caller can compare them later without holding the pointer saveData
// gave. A failed save traps, because a profile that loaded must also save.
std::vector<uint8_t> SaveBytes(CZeMuxerContext& muxer) {
  void* data = nullptr;
  int size = 0;
  if (!muxer.saveData(&data, size)) __builtin_trap();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// Reads the derived values into volatile variables so the calls are not optimised away, then
// checks that each index below the count gives a codec.
void Exercise(CZeMuxerContext& muxer) {
  volatile uint64_t sink = uint64_t(muxer.getOutFileBitrate());
  sink = sink + uint64_t(muxer.getFramerateNum()) + uint64_t(muxer.getFramerateDen());
  volatile double duration = muxer.getFramerate();
  (void)duration;
  for (int i = 0; i < muxer.getSupportVideoCodecCount(); ++i) {
    if (!muxer.getVideoCodec(i)) __builtin_trap();
  }
  // The index equal to the count is one past the last codec and must give null.
  if (muxer.getVideoCodec(muxer.getSupportVideoCodecCount())) __builtin_trap();
  std::unique_ptr<CZeMuxerContext> copy(muxer.clone());
  CZeMuxerContext assigned(ZE_MUXER_AVI, 0, 0);
  // Assigns over a profile of another container that has no contexts added.
  assigned = muxer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZeSetLogCallback(&DropLine, nullptr);
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> input(data, data + size);
  CZeMuxerContext muxer(ZE_MUXER_MP4, 0, 0);
  for (int i = 0; i < 3; ++i) muxer.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_H264, &muxer));
  muxer.addAudioEncodeContext(new CZeEncodecContext(ZE_CODEC_AAC, &muxer));
  // The size cap above keeps this cast to int lossless.
  int used = muxer.loadData(input.empty() ? nullptr : input.data(), int(size));
  if (used < 0 || size_t(used) > size) __builtin_trap();
  if (used == 0) return 0;
  Exercise(muxer);

  std::vector<uint8_t> saved = SaveBytes(muxer);
  // Starts from a different container, so the second load must restore everything the save writes.
  CZeMuxerContext again(ZE_MUXER_AVI, 0, 0);
  if (again.loadData(saved.data(), int(saved.size())) != int(saved.size())) __builtin_trap();
  if (SaveBytes(again) != saved) __builtin_trap();
  return 0;
}

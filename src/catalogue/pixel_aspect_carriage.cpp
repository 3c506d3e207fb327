#include "catalogue/pixel_aspect_carriage.h"

#include <stdint.h>

namespace {

// Containers with a pixel-aspect field of their own (MP4/QuickTime "pasp",
// Matroska's display size): any codec's pictures keep their shape there.
bool recordsAspectItself(ZeMuxerID container) {
  return container == ZE_MUXER_MP4 || container == ZE_MUXER_MOV || container == ZE_MUXER_MKV ||
         container == ZE_MUXER_WEBM;
}

// Containers that pass the codec's own stream on: the shape survives only
// where the codec's headers hold it.
bool relaysCodecHeaders(ZeMuxerID container) {
  return container == ZE_MUXER_M4V || container == ZE_MUXER_TS || container == ZE_MUXER_MPG ||
         container == ZE_MUXER_VOB;
}

bool isMpeg4Part2(ZeCodecID codec) {
  return codec == ZE_CODEC_MPEG4 || codec == ZE_CODEC_XVID || codec == ZE_CODEC_DIVX;
}

// MPEG-2 codes a display aspect, not a pixel shape: square pixels, 4:3,
// 16:9 or 2.21:1 pictures. Any other shape would be coded as the nearest.
bool isMpeg2DisplayAspect(int width, int height, int num, int den) {
  const int64_t shownWidth = int64_t(width) * num, shownHeight = int64_t(height) * den;
  return shownWidth * 3 == shownHeight * 4 || shownWidth * 9 == shownHeight * 16 ||
         shownWidth * 100 == shownHeight * 221;
}

// The largest term of the pixel shape the codec's header can hold: 8 bits
// in MPEG-4 part 2, 16 bits in the H.264 and HEVC video usability data.
int largestCodecTerm(ZeCodecID codec) {
  if (isMpeg4Part2(codec)) return 255;
  if (codec == ZE_CODEC_H264 || codec == ZE_CODEC_HEVC) return 65535;
  return 0;
}

}  // namespace

bool ZeOutputCarriesPixelAspect(ZeMuxerID container, ZeCodecID codec, int width, int height, int num,
                                int den) {
  if (width < 1 || height < 1 || num < 1 || den < 1) return false;
  if (recordsAspectItself(container)) return num <= 65535 && den <= 65535;
  if (!relaysCodecHeaders(container)) return false;
  if (codec == ZE_CODEC_MPEG2VIDEO) return isMpeg2DisplayAspect(width, height, num, den);
  const int largest = largestCodecTerm(codec);
  return num <= largest && den <= largest;
}

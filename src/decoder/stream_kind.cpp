/*
 * Keeps one constant table of media types and message formats, read by kind directly and searched
 * by media type for the way back.
 */
#include "decoder/stream_kind.h"

namespace {

// Rows must stand in the order of the ZeStreamKind values, because the kind is the index.
const ZeStreamKindInfo kKinds[ZE_STREAM_KIND_COUNT] = {
    {AVMEDIA_TYPE_VIDEO, "video stream %d",
     "Failed to set Current video stream(index: %d, count: %d).", nullptr,
     "Can't support codec :%s", "Failed to open codec: %s"},
    {AVMEDIA_TYPE_AUDIO, "audio stream %d",
     "Failed to set Current audio stream(index: %d, count: %d).", "Using Audio Stream: %s",
     "Can't support audio decoder: %s", "Failed to open audio decoder: %s"},
    {AVMEDIA_TYPE_SUBTITLE, "Subtitle stream %d",
     "Failed to set Current subtitle stream(index: %d, count: %d).", "Using Subpicture Stream: %s",
     "Can't support subtitle decoder: %s", "Failed to open subtitle decoder: %s"},
};

}  // namespace

// No range check: ZE_STREAM_KIND_COUNT, which the search below returns for other media types, must
// be ruled out first.
const ZeStreamKindInfo& ZeGetStreamKindInfo(ZeStreamKind kind) { return kKinds[kind]; }

ZeStreamKind ZeStreamKindOf(int mediaType) {
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k)
    if (kKinds[k].mediaType == mediaType) return static_cast<ZeStreamKind>(k);
  return ZE_STREAM_KIND_COUNT;
}

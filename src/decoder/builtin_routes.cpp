/*
 * Maps a stream's kind and codec to the library's own open and close functions through one
 * constant table. A lookup changes nothing, and a null result leaves the stream to FFmpeg.
 */
#include "decoder/builtin_routes.h"

#include <duvizeziru/codecs/a52_codec.h>
#include <duvizeziru/codecs/dts_codec.h>
#include <duvizeziru/codecs/mpg2_codec.h>
#include <duvizeziru/codecs/text_codec.h>

#include "core/legacy_ids.h"

namespace {

bool isMpeg2Video(AVCodecID id) { return id == AV_CODEC_ID_MPEG2VIDEO; }
bool isAc3(AVCodecID id) { return id == AV_CODEC_ID_AC3; }
bool isDts(AVCodecID id) { return id == AV_CODEC_ID_DTS; }

// Searched from the top, so the first matching row wins; a new row must come before any broader
// one that would also match.
const ZeBuiltinRoute kRoutes[] = {
    {ZE_STREAM_KIND_VIDEO, isMpeg2Video, "mpeg2video", ZeOpenMpg2Codec, ZeCloseMpg2Codec,
     "Failed to Open zelbrin mpeg 2 decoder."},
    {ZE_STREAM_KIND_AUDIO, isAc3, "AC-3", ZeOpenA52Codec, ZeCloseA52Codec,
     "Failed to Open zelbrin AC3 decoder."},
    {ZE_STREAM_KIND_AUDIO, isDts, "DTS", ZeOpenDTSCodec, ZeCloseDTSCodec,
     "Failed to Open zelbrin DTS decoder."},
    // SubRip too: current FFmpeg reads plain UTF-8 text tracks as SubRip.
    {ZE_STREAM_KIND_SUBTITLE, ZeIsPlainTextCodec, "Subtitle Text", ZeOpenTextCodec,
     ZeCloseTextCodec, "Failed to Open zelbrin Pain Text Subtitle decoder."},
};

}  // namespace

// The result points into the constant table: it stays valid for the whole run and must not be
// freed.
const ZeBuiltinRoute* ZeFindBuiltinRoute(ZeStreamKind kind, AVCodecID id) {
  for (const ZeBuiltinRoute& route : kRoutes)
    if (route.kind == kind && route.matches(id)) return &route;
  return nullptr;
}

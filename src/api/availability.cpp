/*
 * Answers 1 or 0 by building a short-lived profile context for the given id and looking up what it
 * resolves to.
 */
#include <duvizeziru/api/availability.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "core/legacy_ids.h"
#include "muxer/encoder_choice.h"
#include "muxer/output_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

extern "C" int ZeIsCodecEncoderAvailable(ZeCodecID codec) {
  CZeEncodecContext context(codec, nullptr);
  AVCodecID id = ZeToAVCodecID(context.getCodecInterlID());
  return id != AV_CODEC_ID_NONE && ZeFindEncoder(id) ? 1 : 0;
}

extern "C" int ZeIsMuxerAvailable(ZeMuxerID container) {
  // DPG is answered before the lookup, so its result does not depend on an output format being
  // found.
  if (container == ZE_MUXER_DPG) return 1;
  CZeMuxerContext context(container, 0, 0);
  const ZeWChar* ext = context.getMuxerExtension();
  return ext && ZeChooseOutputFormat(container, ext) ? 1 : 0;
}

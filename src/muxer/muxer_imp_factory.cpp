/*
 * Maps a muxer identifier to a newly allocated container writer; only ZE_MUXER_DPG has one.
 */
#include <new>

#include <duvizeziru/profiles/muxer_id.h>

#include "muxer/dpg_muxer_imp.h"
#include "muxer/muxer_imp.h"

CZeMuxerImp* ZeCreateMuxerImp(int muxerId, const ZeWChar* path, CZeMuxerContext* context) {
  if (muxerId != ZE_MUXER_DPG) return nullptr;
  try {
    return new CZeDPGMuxerImp(path, context);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

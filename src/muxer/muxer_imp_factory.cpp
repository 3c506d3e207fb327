#include "muxer/muxer_imp.h"

// DPG output is not part of this build yet: the muxer reports such a
// profile as not OK.
CZeMuxerImp* ZeCreateMuxerImp(int muxerId, const ZeWChar* path, CZeMuxerContext* context) {
  (void)muxerId;
  (void)path;
  (void)context;
  return nullptr;
}

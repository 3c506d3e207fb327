#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/muxer/muxer.h>

#include "muxer/muxer_state.h"

int CZeMuxer::writeSubpFrame(CZeSubtitleFrame* frame) {
  return m_state && frame ? m_state->writeSubtitle(frame->GetSubtitle()) : 0;
}

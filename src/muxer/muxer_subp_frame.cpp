/*
 * Passes a frame's subtitle record on to the muxer state; without a state or a frame it returns 0.
 */
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/muxer/muxer.h>

#include "core/log_sink.h"
#include "muxer/muxer_state.h"

int CZeMuxer::writeSubpFrame(CZeSubtitleFrame* frame) {
  if (!m_state || !frame) return 0;
  CZeLogSourceScope source(m_state->pathForMessages());
  return m_state->writeSubtitle(frame->GetSubtitle());
}

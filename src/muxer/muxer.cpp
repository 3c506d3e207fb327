#include <duvizeziru/muxer/muxer.h>

#include <new>

#include "muxer/muxer_state.h"

CZeMuxer::CZeMuxer(const ZeWChar* path, CZeMuxerContext* context)
    : m_state(new (std::nothrow) CZeMuxerState) {
  if (!m_state) return;
  try {
    m_state->construct(path, context);
  } catch (const std::bad_alloc&) {
    // Whatever was set up stays held and is released by the destructor.
  }
}

CZeMuxer::~CZeMuxer() { delete m_state; }

bool CZeMuxer::isMuxerOK() const { return m_state && m_state->isOK(); }

int CZeMuxer::writeVideoFrame(CZeVideoFrame* frame) {
  return m_state ? m_state->writeVideoFrame(frame) : 0;
}

int CZeMuxer::writeAudioFrame(CZeAudioFrame* frame) {
  return m_state ? m_state->writeAudioFrame(frame) : 0;
}

bool CZeMuxer::finishMuxer() { return m_state && m_state->finish(); }

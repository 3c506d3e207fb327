// Read access to a muxer's state for the muxer's tests.
#pragma once

#include <duvizeziru/muxer/muxer.h>

#include "muxer/muxer_state.h"

class CZeMuxerInspector {
public:
  static const CZeMuxerState* state(const CZeMuxer& muxer) { return muxer.m_state; }
};

// Access to a decoder's state for the decoder's own tests.
#pragma once

#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoder_state.h"

class CZeDecoderInspector {
public:
  static CZeDecoderState& state(CZeDecoder& decoder) { return *decoder.m_state; }
};

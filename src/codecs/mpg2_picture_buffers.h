// The picture buffers libmpeg2 decodes into, allocated by us for each
// sequence: libmpeg2's own allocation writes through whatever it gets, so a
// failed one crashed the process; ours is checked before libmpeg2 sees it.
#pragma once

#include <stdint.h>

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

#include "core/av_ptr.h"

class CZeMpg2PictureBuffers {
public:
  // At a sequence start (STATE_SEQUENCE): makes the sequence's three
  // buffers and hands them to libmpeg2. False, handing over nothing, when
  // memory runs out. The buffers of the sequence before stay until the next
  // sequence starts, in case a picture of it is still on its way out.
  bool Provide(mpeg2dec_t* decoder, const mpeg2_sequence_t& sequence);

private:
  static constexpr int kBuffersPerSequence = 3;
  ZeAvPointer<uint8_t> m_sets[2][kBuffersPerSequence];
  int m_current = 0;
};

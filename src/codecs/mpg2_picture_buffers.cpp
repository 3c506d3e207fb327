/*
 * Keeps two sets of three buffers and fills them in turn, so a new sequence overwrites the older
 * set and leaves the latest one intact. Each buffer is a single allocation holding the Y, Cb and
 * Cr planes.
 */
#include "codecs/mpg2_picture_buffers.h"

bool CZeMpg2PictureBuffers::Provide(mpeg2dec_t* decoder, const mpeg2_sequence_t& sequence) {
  // Widened before multiplying, so the product is not limited to 32 bits. A 720x576 4:2:0 sequence
  // needs 414720 + 2 * 103680 + 64 = 622144 bytes per buffer.
  const size_t lumaBytes = size_t(sequence.width) * sequence.height;
  const size_t chromaBytes = size_t(sequence.chroma_width) * sequence.chroma_height;
  // The planes sit one after the other; the coded sizes are whole
  // macroblocks, so every plane starts aligned.
  const size_t bytes = lumaBytes + 2 * chromaBytes + 64;
  const int next = 1 - m_current;
  ZeAvPointer<uint8_t>* set = m_sets[next];
  for (int i = 0; i < kBuffersPerSequence; ++i) set[i].reset();
  for (int i = 0; i < kBuffersPerSequence; ++i) {
    set[i].reset(static_cast<uint8_t*>(av_malloc(bytes)));
    if (!set[i]) {
      for (int j = 0; j < kBuffersPerSequence; ++j) set[j].reset();
      return false;
    }
  }
  for (int i = 0; i < kBuffersPerSequence; ++i) {
    uint8_t* planes[3] = {set[i].get(), set[i].get() + lumaBytes,
                          set[i].get() + lumaBytes + chromaBytes};
    mpeg2_set_buf(decoder, planes, nullptr);
  }
  // Switched only on success, so a failed attempt leaves the latest set alone and the next attempt
  // uses the same slot.
  m_current = next;
  return true;
}

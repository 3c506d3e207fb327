// One kind of the source written to the output as its packets come, cut to
// the conversion's start and end.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/coded_stream.h>
#include <duvizeziru/decoder/decoder.h>

class CZeMuxer;

class CZeStreamCopy {
public:
  // Takes the kind's packets from decoder undecoded (before its threads
  // start).
  CZeStreamCopy(CZeDecoder& decoder, CZeMuxer& muxer, ZeStreamKind kind);

  // Forgets what was taken before a seek of the decoder: the packets come
  // from the new place, and copied video starts again at a key frame.
  void restart();
  // The next packet's presentation time on the decoder's timeline;
  // ZE_NOPTS_VALUE once there is none. Video begins at its first key
  // frame: the pictures before it cannot be decoded without the ones
  // before them.
  int64_t nextTime();
  // The next packet's decode time, which orders the writes.
  int64_t nextDecodeTime();
  // Output time 0 is t0. Nothing from the first packet shown at or after
  // end on is written (later pictures in decode order may refer to it),
  // nor a packet that ends before t0.
  void setCut(int64_t t0, int64_t end);
  // Writes the next packet, or drops it when it lies outside the cut; false
  // once there is none to write.
  bool writeNext();
  bool ended();
  bool failed() const { return m_failed; }
  long long written() const { return m_written; }
  // Output time (100 ns) the written packets reach up to.
  int64_t outputEnd() const { return m_outputEnd; }

private:
  bool peek();
  bool take();
  int64_t packetDuration() const;

  CZeDecoder& m_decoder;
  CZeMuxer& m_muxer;
  ZeStreamKind m_kind;
  CZeCodedPacket m_packet;
  bool m_held = false, m_ended = false, m_failed = false, m_keySeen = false;
  int64_t m_t0 = 0, m_end = INT64_MAX, m_shift = 0, m_outputEnd = 0;
  long long m_written = 0;
};

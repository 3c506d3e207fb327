// The one place the muxer talks to FFmpeg's send/receive encoding API. One
// input may give any number of packets; every packet is written, and a
// drain runs the encoder until it has nothing left.
#pragma once

#include <duvizeziru/core/object.h>

#include "core/av_ptr.h"
#include "muxer/mux_stream.h"

// Receives the encoded packets, already stamped in the stream's time base.
class IZePacketSink {
public:
  virtual ~IZePacketSink() = default;
  // Returns 0 when the packet was stored; the packet stays the caller's.
  virtual int writeStreamPacket(ZeMuxStream& stream, AVPacket* packet) = 0;
};

enum ZeEncodeStatus {
  ZE_ENCODE_OK = 0,
  ZE_ENCODE_FAILED = 1,        // the encoder refused the input or failed
  ZE_ENCODE_WRITE_FAILED = 2,  // a packet could not be written
};

class CZeEncodeAdapter : public CZeObject {
public:
  CZeEncodeAdapter();
  ~CZeEncodeAdapter() override;
  CZeEncodeAdapter(const CZeEncodeAdapter&) = delete;
  CZeEncodeAdapter& operator=(const CZeEncodeAdapter&) = delete;

  // Sends frame (null starts the drain) and writes whatever the encoder
  // returns; with a null frame it runs until the encoder is empty. Audio
  // packets all get the key flag. *written (when given) counts the packets
  // handed to the sink. Same thread as the other calls on this stream.
  ZeEncodeStatus encode(ZeMuxStream& stream, const AVFrame* frame, IZePacketSink& sink,
                        int* written = nullptr);

  // True once a drain has reached the end of the encoder's output.
  bool drained() const { return m_drained; }
  // The FFmpeg error that put the encoder out of use (0 while it works):
  // after it every call fails without reaching the encoder.
  int error() const { return m_error; }

private:
  ZeEncodeStatus receiveAll(ZeMuxStream& stream, IZePacketSink& sink, int* written);

  ZePacketPtr m_packet;
  bool m_drained = false;
  int m_error = 0;
};

// The seam for containers the muxer writes without FFmpeg's muxers (DPG).
// The muxer encodes as for any container and hands the implementation its
// streams, the header check, every packet and the final assembly.
#pragma once

#include <duvizeziru/core/object.h>
#include <duvizeziru/core/types.h>

#include "muxer/mux_stream.h"

class CZeMuxerContext;

class CZeMuxerImp : public CZeObject {
public:
  ~CZeMuxerImp() override = default;

  // A new stream record at index (the current stream count), with a fresh
  // encoder context; the implementation owns it and frees it once. Null
  // when it cannot be made.
  virtual ZeMuxStream* createStream(int index) = 0;
  virtual int streamCount() const = 0;
  // Called once after the encoders are open: 0 when the streams suit the
  // container.
  virtual int writeHeader() = 0;
  // Called once after the last packet: 0 when the file was assembled.
  virtual int writeTrailer() = 0;
  // The packets of each kind, under the muxer's write lock; 0 when stored.
  virtual int writeVideoPacket(AVPacket* packet) = 0;
  virtual int writeAudioPacket(AVPacket* packet) = 0;
  virtual int writeSubpPacket(AVPacket* packet) = 0;
  // The container identifier of the implementation's profile copy, -1 when
  // it has none (for the muxer's messages).
  virtual int getMuxerID() const = 0;
  // Last word on an encoder's settings before it is opened.
  virtual void prepareEncoder(AVCodecContext* encoder, AVDictionary** options) {
    (void)encoder;
    (void)options;
  }
};

// The implementation for a container the muxer does not hand to FFmpeg, or
// null when there is none for muxerId or memory ran out. The caller owns it.
CZeMuxerImp* ZeCreateMuxerImp(int muxerId, const ZeWChar* path, CZeMuxerContext* context);

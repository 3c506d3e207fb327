// A byte stream that is not one plain file (a DVD title's cells, one section
// of a DPG file), offered to FFmpeg's demuxers as their input.
#pragma once

#include <stdint.h>

#include "core/av_ptr.h"

class IZeByteSource {
public:
  virtual ~IZeByteSource() = default;
  // Up to size bytes from the current position; 0 at the end, negative (an
  // AVERROR) when the bytes cannot be read.
  virtual int Read(uint8_t* buffer, int size) = 0;
  // Moves to position (from the start); false outside 0..Size().
  virtual bool SeekTo(int64_t position) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
};

// An FFmpeg byte stream reading source, which must outlive it; null when
// memory runs out.
ZeIoContextPtr ZeMakeSourceIo(IZeByteSource* source);

// Opens format (empty on entry) reading io with the named FFmpeg demuxer;
// avformat_open_input's result (on failure format stays empty). io must
// outlive the context.
int ZeOpenSourceFormat(ZeInputContextPtr& format, AVIOContext* io, const char* url,
                       const char* demuxer);

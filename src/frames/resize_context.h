// One FFmpeg scaler for one conversion geometry: source size and format to
// destination size and format, bicubic. Large destinations are scaled in
// slices on all cores (FFmpeg's own slice threads, which sleep between
// pictures).
// Internal to the frames; not exported.
#pragma once

#include <duvizeziru/core/object.h>
#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/frames/picture.h>

#include "core/av_ptr.h"

class CZeResizeContext : public CZeObject {
public:
  // Logs "Can't support Input PixFormat: %d" or "Can't support Output
  // PixFormat: %d" (error) and keeps no scaler when FFmpeg cannot read or
  // write the format. A scaler FFmpeg refuses for other reasons (sizes) is
  // left null without a message: the user reports the failed conversion.
  CZeResizeContext(int sourceWidth, int sourceHeight, ZePixFormat sourceFormat,
                   int destinationWidth, int destinationHeight, ZePixFormat destinationFormat);
  CZeResizeContext(const CZeResizeContext&) = delete;
  CZeResizeContext& operator=(const CZeResizeContext&) = delete;

  SwsContext* GetScaler() const { return m_scaler.get(); }
  // Palette pictures converted to BGRA come out with the palette's alpha;
  // the fix makes every pixel opaque.
  bool HasAlphaFix() const { return m_alphaFix; }
  int GetAlphaRows() const { return m_alphaRows; }

  // True when this context has a scaler for exactly that geometry, so a
  // frame may use it again instead of building a new one.
  bool Matches(int sourceWidth, int sourceHeight, ZePixFormat sourceFormat, int destinationWidth,
               int destinationHeight, ZePixFormat destinationFormat) const;

  // Scales all sourceRows rows of source into destination; returns the rows
  // produced, 0 on failure or without a scaler. Applies the alpha fix. The
  // buffers the pictures lie in, when given, let a threaded scaler work on
  // them in place; without them it scales on the calling thread alone.
  int Scale(const ZePicture& source, int sourceRows, ZePicture& destination,
            AVBufferRef* sourceBuffer = nullptr, AVBufferRef* destinationBuffer = nullptr) const;
  bool IsThreaded() const { return m_threaded; }

private:
  ZeSwsContextPtr createScaler(int threads) const;
  int scaleSliced(const ZePicture& source, int sourceRows, ZePicture& destination,
                  AVBufferRef* sourceBuffer, AVBufferRef* destinationBuffer) const;
  void applyAlphaFix(ZePicture& destination) const;

  ZeSwsContextPtr m_scaler;
  bool m_threaded = false;
  // Views of the two pictures for the sliced scaler, borrowing the buffers.
  ZeFramePtr m_sourceView;
  ZeFramePtr m_destinationView;
  bool m_alphaFix = false;
  int m_alphaRows = 0;
  int m_geometry[6] = {};
};

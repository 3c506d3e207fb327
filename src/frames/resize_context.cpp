#include "frames/resize_context.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <stddef.h>
#include <stdlib.h>

#include "core/legacy_ids.h"

CZeResizeContext::CZeResizeContext(int sourceWidth, int sourceHeight, ZePixFormat sourceFormat,
                                   int destinationWidth, int destinationHeight,
                                   ZePixFormat destinationFormat)
    : m_geometry{sourceWidth, sourceHeight, sourceFormat, destinationWidth, destinationHeight,
                 destinationFormat} {
  AVPixelFormat input = ZeToAVPixelFormat(sourceFormat);
  AVPixelFormat output = ZeToAVPixelFormat(destinationFormat);
  if (input == AV_PIX_FMT_NONE || !sws_isSupportedInput(input)) {
    LogMessage(ZE_LOG_ERROR, "Can't support Input PixFormat: %d", sourceFormat);
    return;
  }
  if (output == AV_PIX_FMT_NONE || !sws_isSupportedOutput(output)) {
    LogMessage(ZE_LOG_ERROR, "Can't support Output PixFormat: %d", destinationFormat);
    return;
  }
  if (sourceFormat == ZE_PIX_FMT_PAL8 && destinationFormat == ZE_PIX_FMT_BGRA) {
    m_alphaFix = true;
    m_alphaRows = destinationHeight;
  }
  m_scaler = sws_getContext(sourceWidth, sourceHeight, input, destinationWidth, destinationHeight,
                            output, SWS_BICUBIC, nullptr, nullptr, nullptr);
}

CZeResizeContext::~CZeResizeContext() {
  if (m_scaler) sws_freeContext(m_scaler);
}

bool CZeResizeContext::Matches(int sourceWidth, int sourceHeight, ZePixFormat sourceFormat,
                               int destinationWidth, int destinationHeight,
                               ZePixFormat destinationFormat) const {
  const int geometry[6] = {sourceWidth, sourceHeight, sourceFormat, destinationWidth,
                           destinationHeight, destinationFormat};
  if (!m_scaler) return false;
  for (int i = 0; i < 6; ++i) {
    if (geometry[i] != m_geometry[i]) return false;
  }
  return true;
}

int CZeResizeContext::Scale(const ZePicture& source, int sourceRows, ZePicture& destination) const {
  if (!m_scaler) return 0;
  int rows = sws_scale(m_scaler, source.data, source.linesize, 0, sourceRows, destination.data,
                       destination.linesize);
  if (rows <= 0) return 0;
  if (m_alphaFix) applyAlphaFix(destination);
  return rows;
}

void CZeResizeContext::applyAlphaFix(ZePicture& destination) const {
  int linesize = abs(destination.linesize[0]);
  for (int row = 0; row < m_alphaRows; ++row) {
    unsigned char* line = destination.data[0] + static_cast<ptrdiff_t>(row) * destination.linesize[0];
    for (int byte = 3; byte < linesize; byte += 4) line[byte] = 255;
  }
}

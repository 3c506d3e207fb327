// writeVideoFrame: fit the frame to the encoder, encode, write.
#include "muxer/muxer_state.h"

#include <math.h>

#include <duvizeziru/core/geometry.h>
#include <duvizeziru/frames/video_frame.h>

#include "core/legacy_ids.h"

bool CZeMuxerState::fitFrameToEncoder(CZeVideoFrame* frame, const AVCodecContext* encoder) {
  const int num = encoder->sample_aspect_ratio.num;
  const int den = encoder->sample_aspect_ratio.den;
  const bool square = num == 0 || den == 0;
  const double widthFactor = square ? 1.0 : static_cast<double>(den) / num;
  const double pixelRatio = square ? 1.0 : static_cast<double>(num) / den;
  const ZePixFormat format = ZeFromAVPixelFormat(encoder->pix_fmt);
  const int width = encoder->width;
  const int height = encoder->height;
  if (frame->GetFrameWidth() == width && frame->GetFrameHeight() == height &&
      frame->GetPixFormat() == format && fabs(frame->GetSampleRatio() - pixelRatio) < 0.000001)
    return true;
  const int displayWidth = static_cast<int>(width / widthFactor);
  CZeSize fitted =
      ZeExtensionSize(frame->GetDisplayWidth(), frame->GetFrameHeight(), displayWidth, height);
  bool converted = format != ZE_PIX_FMT_NONE &&
                   frame->SetFrameFormat(fitted.width, fitted.height, format);
  if (converted) {
    if (fitted.width != displayWidth || fitted.height != height)
      frame->ExtensionSize(displayWidth, height);
    if (displayWidth != width) frame->SetFrameSize(width, height);
    // The steps after the conversion report no failure of their own; a
    // picture that did not reach the encoder's size cannot be encoded.
    converted = frame->GetFrameWidth() == width && frame->GetFrameHeight() == height &&
                frame->GetPixFormat() == format;
  }
  if (!converted) LogMessage(ZE_LOG_ERROR, "Failed to Convert Frame to Encode Format.");
  return converted;
}

int CZeMuxerState::writeVideoFrame(CZeVideoFrame* frame) {
  ZeMuxStream* stream = m_setups[ZE_MUX_STREAM_VIDEO].stream;
  if (!stream || !m_muxerOK || m_finished || !frame) return 0;
  ++m_videoFrameCount;
  if (!fitFrameToEncoder(frame, stream->encoder.get())) return 0;
  // Picture times count the calls, whatever the frames' own timestamps; the
  // first picture is at 0, where the audio starts.
  AVFrame* picture =
      m_encodePicture.fill(frame->GetAVPicture()->data, frame->GetAVPicture()->linesize,
                           m_videoFrameCount - 1);
  ZeEncodeStatus status =
      picture ? m_videoAdapter.encode(*stream, picture, *this) : ZE_ENCODE_FAILED;
  if (status == ZE_ENCODE_FAILED) {
    LogMessage(ZE_LOG_ERROR, "failed to encode video frame.");
    return 0;
  }
  if (status == ZE_ENCODE_WRITE_FAILED) {
    LogMessage(ZE_LOG_ERROR, m_muxerImp ? "Failed to write video frame." : "failed to write video frame.");
    return 0;
  }
  return 1;
}

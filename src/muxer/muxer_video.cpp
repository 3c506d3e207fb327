// writeVideoFrame: fit the frame to the encoder, encode, write.
#include "muxer/muxer_state.h"

#include <math.h>

#include <duvizeziru/core/geometry.h>
#include <duvizeziru/frames/video_frame.h>

#include "core/legacy_ids.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace {

// Bars thinner than this share of the side (per mille, both bars together)
// come from rounding, not from a different shape: the picture covers them.
const int kNegligibleBarsPerMille = 10;

// Bars on a side of size `side` left by a picture `covered` long; the
// picture starts on an even line or column so chroma stays aligned.
void placeOnSide(int side, double covered, int* start, int* length) {
  int size = static_cast<int>(covered / 2 + 0.5) * 2;
  if (size >= side || (side - size) * 1000 < side * kNegligibleBarsPerMille) {
    *start = 0;
    *length = side;
    return;
  }
  size = size < 2 ? 2 : size;
  *start = ((side - size) / 2) & ~1;
  *length = size;
}

// Where a picture showing at sourceAspect (display width / height) lies on
// a width x height encoder picture whose pixels are pixelRatio wide: all of
// it when the shapes agree, otherwise letterboxed or pillarboxed.
CZeRect encoderArea(double sourceAspect, int width, int height, double pixelRatio) {
  CZeRect area(0, 0, width, height);
  double encoderAspect = width * pixelRatio / height;
  if (sourceAspect > encoderAspect)
    placeOnSide(height, height * encoderAspect / sourceAspect, &area.top, &area.height);
  else
    placeOnSide(width, width * sourceAspect / encoderAspect, &area.left, &area.width);
  return area;
}

// The library's format pictures reach an encoder in: the encoder's own,
// or the 16-bit twin of a deeper one, converted when it is encoded.
ZePixFormat travelFormatOf(AVPixelFormat encoderFormat) {
  const ZePixFormat own = ZeFromAVPixelFormat(encoderFormat);
  return own != ZE_PIX_FMT_NONE ? own : ZeDeepPixFormatFor(encoderFormat);
}

}  // namespace

// One scaler call takes the picture to the encoder's size, pixel aspect and
// format; bars are painted only where the shapes differ.
CZeMuxerState::EncoderFit CZeMuxerState::fitFrameToEncoder(CZeVideoFrame* frame, const AVCodecContext* encoder) {
  const AVRational sar = encoder->sample_aspect_ratio;
  const bool square = sar.num <= 0 || sar.den <= 0;
  const double pixelRatio = square ? 1.0 : av_q2d(sar);
  const ZePixFormat format = travelFormatOf(encoder->pix_fmt);
  const int width = encoder->width;
  const int height = encoder->height;
  if (frame->GetFrameWidth() == width && frame->GetFrameHeight() == height &&
      frame->GetPixFormat() == format && fabs(frame->GetSampleRatio() - pixelRatio) < 0.000001)
    return EncoderFit::AlreadyFits;
  bool converted = false;
  if (format != ZE_PIX_FMT_NONE && frame->GetFrameHeight() > 0) {
    double sourceAspect =
        frame->GetFrameWidth() * frame->GetSampleRatio() / frame->GetFrameHeight();
    CZeRect area = encoderArea(sourceAspect, width, height, pixelRatio);
    converted = frame->FitIntoArea(width, height, format, area);
  }
  if (!converted) {
    LogMessage(ZE_LOG_ERROR, "Failed to Convert Frame to Encode Format.");
    return EncoderFit::Failed;
  }
  if (!square) frame->SetSampleRatio(sar.den, sar.num);
  return EncoderFit::Refitted;
}

int CZeMuxerState::writeVideoFrame(CZeVideoFrame* frame) {
  ZeMuxStream* stream = m_setups[ZE_MUX_STREAM_VIDEO].stream;
  if (!stream || !m_muxerOK || m_finished || !frame) return 0;
  ++m_videoFrameCount;
  const EncoderFit fit = fitFrameToEncoder(frame, stream->encoder.get());
  if (fit == EncoderFit::Failed) return 0;
  // Picture times count the calls, whatever the frames' own timestamps; the
  // first picture is at 0, where the audio starts. A shared picture is
  // read-only for every holder, and a picture the fit has just made is known
  // to nobody else: the encoder keeps either without a copy (the frame's
  // next change then takes a buffer of its own). Any other picture may be
  // written by the host after the call and is copied.
  const int64_t pts = m_videoFrameCount - 1;
  const AVCodecContext* encoder = stream->encoder.get();
  const AVPixelFormat travel = ZeToAVPixelFormat(frame->GetPixFormat());
  AVFrame* picture =
      travel != encoder->pix_fmt
          ? m_encodePicture.convert(frame->GetPictureData(), frame->GetPictureLinesize(), travel, pts)
      : fit == EncoderFit::Refitted || frame->IsPictureShared()
          ? m_encodePicture.refer(frame->GetPictureData(), frame->GetPictureLinesize(),
                                  frame->GetPictureBuffer(), pts)
          : m_encodePicture.fill(frame->GetPictureData(), frame->GetPictureLinesize(), pts);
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

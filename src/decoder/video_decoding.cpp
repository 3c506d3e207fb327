// Video packets into pictures, with FFmpeg or the built-in MPEG-2 decoder,
// and the repair of their timestamps.
#include <duvizeziru/decoder/decoder.h>

#include <new>
#include <utility>

#include <duvizeziru/codecs/mpg2_codec.h>
#include <duvizeziru/core/text.h>

#include "core/legacy_ids.h"
#include "decoder/builtin_routes.h"
#include "decoder/decoder_state.h"
#include "decoder/ffmpeg_decode.h"
#include "decoder/media_input.h"
#include "decoder/packet_loop.h"
#include "decoder/picture_fitter.h"
#include "decoder/video_clock.h"
#include "frames/picture_rotation.h"

namespace {

const ZeStreamKind kVideo = ZE_STREAM_KIND_VIDEO;

bool isBuiltin(ZeStreamKind kind, const AVCodecContext* c) {
  return ZeFindBuiltinRoute(kind, c->codec_id) != nullptr;
}

long long rawTimestamp(const AVFrame* picture) {
  if (picture->best_effort_timestamp != AV_NOPTS_VALUE) return picture->best_effort_timestamp;
  if (picture->pts != AV_NOPTS_VALUE) return picture->pts;
  return picture->pkt_dts;
}

// What a decoded picture holds; the picture's own values where it has them.
struct PictureShape {
  int width, height;
  AVPixelFormat format;
  AVRational sar;
};

PictureShape shapeOf(const AVFrame* picture, const AVCodecContext* c) {
  PictureShape shape;
  shape.width = picture->width > 0 ? picture->width : c->width;
  shape.height = picture->height > 0 ? picture->height : c->height;
  shape.format = picture->format >= 0 ? static_cast<AVPixelFormat>(picture->format) : c->pix_fmt;
  shape.sar = picture->sample_aspect_ratio.num > 0 ? picture->sample_aspect_ratio
                                                   : c->sample_aspect_ratio;
  return shape;
}

template <class Helper>
Helper* madeOnFirstNeed(std::unique_ptr<Helper>& helper) {
  if (!helper) helper.reset(new (std::nothrow) Helper());
  return helper.get();
}

// The picture turned clockwise by turn degrees; a quarter turn swaps the
// sides and the pixel shape. Null when it cannot be turned.
AVFrame* turnUpright(CZePictureRotator& rotator, const AVFrame* picture, int turn,
                     PictureShape& shape) {
  AVFrame* turned = rotator.Rotate(picture, shape.width, shape.height, shape.format, turn);
  if (turned && turn != 180) {
    std::swap(shape.width, shape.height);
    std::swap(shape.sar.num, shape.sar.den);
  }
  return turned;
}

}  // namespace

int CZeDecoder::DecodeVideoFrame(CZeVideoFrame* frame) {
  struct VideoHooks : ZePacketHooks<ZE_STREAM_KIND_VIDEO, 1> {
    CZeDecoder& decoder;
    CZeVideoFrame* frame;
    ZePacketOutcome decode(AVPacket* p, bool& keep) {
      return ZePacketOutcomeOf(decoder.DecodeVideoFrame(frame, p, keep));
    }
    void join(AVPacket*) {}
    void flush() {
      ZeRestartVideoClock(*decoder.m_state->m_videoClock);
      decoder.flushVideoContext();
    }
    ZeReadResult readMore() { return decoder.m_state->readUntilQueued(kKind); }
    ZePacketStep atEnd() { return decoder.m_state->drainVideo(frame); }
  } hooks{{}, *this, frame};
  return ZeRunPacketLoop(*m_state, hooks);
}

// At the end of the file: the pictures the decoder still holds, one a call.
// A decoder that fails while draining has nothing more to give: asked again,
// it fails again, so that is the end of the stream too.
ZePacketStep CZeDecoderState::drainVideo(CZeVideoFrame* frame) {
  AVPacket* empty = AllocPacket();
  if (!empty) return ZePacketStep::Ended;
  empty->stream_index = m_kinds[kVideo].fileIndex;
  bool keep = false;
  int r = m_owner.DecodeVideoFrame(frame, empty, keep);
  ReleasePacket(empty);
  return r == 0 ? ZePacketStep::Frame : ZePacketStep::Ended;
}

ZeReadResult CZeDecoderState::readUntilQueued(ZeStreamKind kind) {
  for (;;) {
    if (m_kinds[kind].exit) return ZeReadResult::Stopped;
    if (m_kinds[kind].inputEnded) return queuedOrEnded(kind);
    int read = m_owner.ReadPacket();
    if (read == kind) return ZeReadResult::Queued;
    if (read == ZE_STREAM_KIND_SUBTITLE) m_packetArrivalEvent.Set();
    if (read < 0) return queuedOrEnded(kind);
  }
}

// At the end of the file: another thread may have filed our last packets
// just before it.
ZeReadResult CZeDecoderState::queuedOrEnded(ZeStreamKind kind) {
  return m_kinds[kind].packets.Count() > 0 ? ZeReadResult::Queued : ZeReadResult::FileEnded;
}

int CZeDecoder::DecodeVideoFrame(CZeVideoFrame* frame, AVPacket* p, bool& keep) {
  CZeAutoLock lock(m_state->m_kinds[kVideo].codecLock);
  keep = false;
  // A packet of a stream switched away from is not decoded with the new one.
  if (m_state->isStalePacket(kVideo, p)) return 1;
  AVCodecContext* c = GetStreamCodecContext(p->stream_index, p->opaque);
  if (!c || !m_state->m_decodedPicture) return 1;
  int got = 0;
  int r = m_state->decodeVideoPacket(c, p, &got);
  if (r < 0) {
    // The decoders resynchronise by themselves: only this packet is lost.
    LogMessage(ZE_LOG_ERROR, "Failed to Decode video frame, Error No:%d :%s", r,
               ZeUtf16ToUtf8(m_state->m_filePath).c_str());
    return r;
  }
  // Offer the rest again, unless nothing was taken and nothing came out:
  // that packet would be offered forever.
  if (r < p->size && (r > 0 || got)) {
    generateRemainPacket(p, r);
    keep = true;
  }
  if (!got) return 1;
  frame->SetTimestamp(m_state->repairVideoTimestamp(m_state->m_decodedPicture.get()));
  bool copied = m_state->copyPicture(frame, c);
  av_frame_unref(m_state->m_decodedPicture.get());
  if (!copied) {
    LogMessage(ZE_LOG_ERROR, "Failed to translate asvideo frame.%s",
               ZeUtf16ToUtf8(m_state->m_filePath).c_str());
    // Not delivered: the slot goes back instead of carrying a stale picture.
    return AVERROR(EINVAL);
  }
  return 0;
}

int CZeDecoderState::decodeVideoPacket(AVCodecContext* c, AVPacket* p, int* got) {
  AVFrame* picture = m_decodedPicture.get();
  if (!isBuiltin(kVideo, c)) return ZeDecodeWithFFmpeg(c, picture, got, p);
  av_frame_unref(picture);
  long long d = m_videoClock->detected;
  if (d == ZE_NOPTS_VALUE) d = m_owner.GetVideoFrameDuration();
  long long tick = m_owner.GetVideoTimeStamp(1);
  picture->reordered_opaque = tick > 0 ? d / tick : 0;
  *got = 0;
  if (!c->opaque) return -1;
  return ZeDecodeMpg2Codec(c, picture, got, p);
}

long long CZeDecoderState::repairVideoTimestamp(AVFrame* picture) {
  long long raw = rawTimestamp(picture);
  if (raw == AV_NOPTS_VALUE) return untimedVideoTimestamp();
  long long tick = m_owner.GetVideoTimeStamp(1);
  long long t = sinceTimeOrigin(kVideo, raw) + picture->repeat_pict * tick;
  if (t < 0) t = 0;
  m_owner.detectedFrameDuratiom(t);
  long long corrected = m_owner.checkPtsCorrect(t);
  m_videoClock->lastCorrected = corrected;
  m_videoClock->last = t;
  return corrected;
}

long long CZeDecoderState::untimedVideoTimestamp() {
  bool usedDefault = false;
  long long t = ZeAdvanceUntimed(*m_videoClock, m_owner.GetVideoFrameDuration(), &usedDefault);
  if (usedDefault)
    LogMessage(ZE_LOG_ERROR, "Can't estimate timestamp, used default frame rate: %d, %s",
               ZE_DEFAULT_FRAME_RATE, ZeUtf16ToUtf8(m_filePath).c_str());
  return t;
}

void CZeDecoder::detectedFrameDuratiom(long long t) {
  if (!ZeMeasureFrameDuration(*m_state->m_videoClock, t)) LogMessage(ZE_LOG_ERROR, "Error PTS");
}

long long CZeDecoder::checkPtsCorrect(long long t) {
  return ZeCorrectTimestamp(*m_state->m_videoClock, t, GetVideoFrameDuration());
}

bool CZeDecoderState::copyPicture(CZeVideoFrame* frame, AVCodecContext* c) {
  AVFrame* picture = m_decodedPicture.get();
  PictureShape shape = shapeOf(picture, c);
  const int turn = videoUprightTurn();
  if (CZePictureFitter::NeedsFitting(shape.width, shape.height, shape.format, turn)) {
    CZePictureFitter* fitter = madeOnFirstNeed(m_pictureFitter);
    picture = fitter ? fitter->Fit(picture, shape.width, shape.height, shape.format, turn, m_keepDeepPictures)
                     : nullptr;
    if (!picture) return false;
    shape.width = picture->width;
    shape.height = picture->height;
    shape.format = static_cast<AVPixelFormat>(picture->format);
  }
  if (turn) {
    CZePictureRotator* rotator = madeOnFirstNeed(m_pictureRotator);
    picture = rotator ? turnUpright(*rotator, picture, turn, shape) : nullptr;
    if (!picture) return false;
  }
  return frame->CopyFromAVFrame(picture, shape.width, shape.height, shape.sar.den, shape.sar.num,
                                ZeFromAVPixelFormat(shape.format));
}

void CZeDecoder::flushVideoContext() {
  {
    CZeAutoLock lock(m_state->m_kinds[kVideo].codecLock);
    AVCodecContext* c = m_state->chosenContext(kVideo);
    if (c && isBuiltin(kVideo, c))
      ZeFlushMpg2Codec(c);
    else if (c && avcodec_is_open(c))
      avcodec_flush_buffers(c);
  }
  m_state->m_videoFrameQueue.ResetResourceCountWithLock();
}

void CZeDecoder::SetKeepDeepPictures(bool keep) { m_state->m_keepDeepPictures.store(keep); }

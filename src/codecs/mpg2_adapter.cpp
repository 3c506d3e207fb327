/*
 * Steps libmpeg2 through one packet at a time until the packet is used up or a picture is ready to
 * show. Each new sequence first gets its own picture buffers, and the buffers being decoded into
 * are noted, because a display buffer is shown only when it was noted. The caller's frame then
 * points into those buffers and must be used before the next call. A call can stop partway through
 * a packet, and the byte count it returns tells the caller where to resume. The C functions at the
 * end find the adapter in the codec context and forward to it.
 */
#include "codecs/mpg2_adapter.h"

#include <algorithm>
#include <iterator>

extern "C" {
#include <libavutil/imgutils.h>
}

#include <duvizeziru/codecs/mpg2_codec.h>

#include "codecs/builtin_codec.h"
#include "core/legacy_ids.h"

namespace {

bool IsEmptyPacket(const AVPacket* packet) {
  return !packet || !packet->data || packet->size <= 0;
}

int64_t PacketDts(const AVPacket* packet) { return packet ? packet->dts : AV_NOPTS_VALUE; }
int64_t PacketPts(const AVPacket* packet) { return packet ? packet->pts : AV_NOPTS_VALUE; }

// libmpeg2 keeps the chroma format in the plane sizes of the sequence.
AVPixelFormat SequencePixelFormat(const mpeg2_sequence_t* sequence) {
  // Height is tested first because 4:2:0 is narrower as well. For 720x576 luma, 360x288 chroma is
  // 4:2:0, 360x576 is 4:2:2 and 720x576 is 4:4:4.
  if (sequence->chroma_height < sequence->height) return AV_PIX_FMT_YUV420P;
  if (sequence->chroma_width < sequence->width) return AV_PIX_FMT_YUV422P;
  return AV_PIX_FMT_YUV444P;
}

}  // namespace

CZeMpg2Codec::CZeMpg2Codec() {
  m_decoder = mpeg2_init();
  if (!m_decoder) LogMessage(ZE_LOG_ERROR, "Can't allcoate zelbrin mpeg 2 decoder.");
}

// This body runs before the members are destroyed, so libmpeg2 is closed while the picture buffers
// it was given still exist.
CZeMpg2Codec::~CZeMpg2Codec() {
  if (m_decoder) mpeg2_close(m_decoder);
}

bool CZeMpg2Codec::Accepts(AVCodecID id) {
  return id == ZeToAVCodecID(ZE_LEGACY_CODEC_MPEG2VIDEO);
}

void CZeMpg2Codec::Flush() {
  m_skipPictures = true;
  // The drop in HandleDisplayPicture counts up from zero, so this must be cleared along with
  // setting m_skipPictures.
  m_pictureCount = 0;
  mpeg2_reset(m_decoder, 1);
  m_nextTimestamp = AV_NOPTS_VALUE;
  m_draining = false;
  std::fill(std::begin(m_decodedBuffers), std::end(m_decodedBuffers), nullptr);
}

// Called after each parse step with the state it returned. A buffer is identified by the address
// of its luma plane. Provide hands over three buffers per sequence, so the four slots hold them
// without overwriting one still in use, whichever slot m_nextTracked starts from.
void CZeMpg2Codec::TrackDecodedBuffers(mpeg2_state_t state, const mpeg2_info_t* info) {
  if (state == STATE_SEQUENCE) {
    std::fill(std::begin(m_decodedBuffers), std::end(m_decodedBuffers), nullptr);
    // libmpeg2 reads outside its pictures when a sequence is less than two
    // macroblock rows high (a field is then smaller than one macroblock):
    // such sequences are parsed but their pictures are not decoded.
    m_skipSequence = info->sequence && info->sequence->height < 32;
    // Set at each sequence start in both directions, so a normal sequence after a skipped one is
    // decoded again.
    mpeg2_skip(m_decoder, m_skipSequence ? 1 : 0);
  } else if ((state == STATE_PICTURE || state == STATE_SLICE_1ST || state == STATE_PICTURE_2ND) &&
             !m_skipSequence && info->current_fbuf && !IsDecodedBuffer(info->current_fbuf)) {
    m_decodedBuffers[m_nextTracked] = info->current_fbuf->buf[0];
    m_nextTracked = (m_nextTracked + 1) % kTrackedBuffers;
  }
}

bool CZeMpg2Codec::IsDecodedBuffer(const mpeg2_fbuf_t* buffer) const {
  // Unused slots are null, so a null luma plane would be found among them; it has to be ruled out
  // before the search.
  if (!buffer->buf[0] || !buffer->buf[1] || !buffer->buf[2]) return false;
  return std::find(std::begin(m_decodedBuffers), std::end(m_decodedBuffers), buffer->buf[0]) !=
         std::end(m_decodedBuffers);
}

// libmpeg2 reads straight from the memory it is handed, so the packet must stay alive while it is
// parsed; the end code is a member for the same reason. Repeated empty packets feed nothing more
// and just let the parser continue, until a packet with data ends the draining.
void CZeMpg2Codec::FeedPacket(const AVPacket* packet) {
  if (!IsEmptyPacket(packet)) {
    m_draining = false;
    mpeg2_buffer(m_decoder, packet->data, packet->data + packet->size);
  } else if (!m_draining) {
    m_draining = true;
    mpeg2_buffer(m_decoder, m_sequenceEnd, m_sequenceEnd + sizeof(m_sequenceEnd));
  }
}

int CZeMpg2Codec::ConsumedBytes(const AVPacket* packet) {
  if (IsEmptyPacket(packet)) return 0;
  // mpeg2_getpos gives the bytes not yet parsed: with 1200 left of 5000 this returns 3800. The
  // caller has to pass those 1200 again, since the next FeedPacket replaces the parser's input.
  return packet->size - mpeg2_getpos(m_decoder);
}

int CZeMpg2Codec::Decode(AVCodecContext* context, AVFrame* frame, int* got,
                         const AVPacket* packet) {
  *got = 0;
  FeedPacket(packet);
  // The info structure belongs to the decoder and is updated by each parse, so fetching it once is
  // enough for the loop.
  const mpeg2_info_t* info = mpeg2_info(m_decoder);
  for (;;) {
    mpeg2_state_t state = mpeg2_parse(m_decoder);
    // Buffers have to be set before the next parse step, which would otherwise make libmpeg2
    // allocate its own.
    if (state == STATE_SEQUENCE && !m_pictureBuffers.Provide(m_decoder, *info->sequence))
      return RefuseSequence(info->sequence);
    TrackDecodedBuffers(state, info);
    if (state == STATE_BUFFER) {
      // The packet is used up without a picture to show, so its dts is kept for the next picture
      // that comes out.
      if (PacketDts(packet) != AV_NOPTS_VALUE) m_nextTimestamp = packet->dts;
      return ConsumedBytes(packet);
    }
    bool pictureDone = state == STATE_SLICE || state == STATE_END || state == STATE_INVALID_END;
    // A finished picture need not bring one to show: with B-pictures, reference pictures are held
    // back for display order and display_fbuf can be null.
    if (pictureDone && info->display_fbuf && IsDecodedBuffer(info->display_fbuf)) {
      int result = HandleDisplayPicture(context, frame, got, packet);
      // While draining, a picture dropped after a flush must not read as
      // "nothing left": go on to the next one.
      if (result == 0 && !*got && IsEmptyPacket(packet)) continue;
      return result < 0 ? result : ConsumedBytes(packet);
    }
  }
}

int CZeMpg2Codec::RefuseSequence(const mpeg2_sequence_t* sequence) {
  LogMessage(ZE_LOG_ERROR, "Out of memory for the pictures of a %ux%u MPEG-2 sequence.",
             sequence->picture_width, sequence->picture_height);
  // Without its buffers libmpeg2 must not go on: it looks for the next
  // sequence, which tries again.
  mpeg2_reset(m_decoder, 1);
  // The tracked addresses belong to buffers the reset decoder no longer uses, so none of them may
  // match later.
  std::fill(std::begin(m_decodedBuffers), std::end(m_decodedBuffers), nullptr);
  return -1;
}

int CZeMpg2Codec::HandleDisplayPicture(AVCodecContext* context, AVFrame* frame, int* got,
                                       const AVPacket* packet) {
  if (m_skipPictures) {
    // After a flush the count goes to 1 and the flag stays, then to 2 and the flag clears; both
    // pictures are dropped, and the third is shown.
    if (++m_pictureCount > 1) m_skipPictures = false;
    return 0;
  }
  const mpeg2_info_t* info = mpeg2_info(m_decoder);
  AVPixelFormat format = AV_PIX_FMT_NONE;
  if (!ReferToPicture(info, frame, &format)) {
    LogMessage(ZE_LOG_ERROR, "Failed to save YUV Frame.");
    return -1;
  }
  *got = 1;
  ++m_pictureCount;
  context->frame_number = m_pictureCount;
  context->pix_fmt = format;
  // The picture size, not the coded one rounded up to whole macroblocks.
  context->width = static_cast<int>(info->sequence->picture_width);
  context->height = static_cast<int>(info->sequence->picture_height);
  StampPicture(frame, packet);
  return 0;
}

// The prediction wins over the packet's own times, and its step is the value the caller left in
// frame->reordered_opaque. With a prediction of 1000, a step of 40 and a packet dts of 1080, this
// picture gets 1000 and the prediction becomes 1080; without a dts it becomes 1040.
void CZeMpg2Codec::StampPicture(AVFrame* frame, const AVPacket* packet) {
  if (m_nextTimestamp != AV_NOPTS_VALUE) {
    frame->best_effort_timestamp = m_nextTimestamp;
    m_nextTimestamp += frame->reordered_opaque;
  } else if (PacketDts(packet) != AV_NOPTS_VALUE) {
    frame->best_effort_timestamp = packet->dts;
  } else {
    frame->best_effort_timestamp = PacketPts(packet);
  }
  if (PacketDts(packet) != AV_NOPTS_VALUE) m_nextTimestamp = packet->dts;
  frame->pts = PacketPts(packet);
  frame->pkt_dts = PacketDts(packet);
}

bool CZeMpg2Codec::ReferToPicture(const mpeg2_info_t* info, AVFrame* frame, AVPixelFormat* format) {
  const mpeg2_fbuf_t* source = info->display_fbuf;
  const mpeg2_sequence_t* sequence = info->sequence;
  if (!source || !sequence) return false;
  int width = static_cast<int>(sequence->picture_width);
  int height = static_cast<int>(sequence->picture_height);
  // A picture larger than its coded size would reach outside the planes. A 1080-line picture coded
  // as 1088 lines passes, and its last 8 rows are not shown. The signed tests also catch sizes too
  // large for an int.
  if (width <= 0 || height <= 0 || sequence->picture_width > sequence->width ||
      sequence->picture_height > sequence->height) {
    return false;
  }
  *format = SequencePixelFormat(sequence);
  // The frame refers to libmpeg2's own planes, valid until the next call:
  // the decoder copies the picture out at once. Their rows lie the coded
  // (macroblock) size apart; only the picture's part is shown.
  const int sourceStride[3] = {static_cast<int>(sequence->width),
                               static_cast<int>(sequence->chroma_width),
                               static_cast<int>(sequence->chroma_width)};
  for (int plane = 0; plane < 3; ++plane) {
    frame->data[plane] = source->buf[plane];
    frame->linesize[plane] = sourceStride[plane];
  }
  frame->width = width;
  frame->height = height;
  frame->format = *format;
  return true;
}

ZE_EXTERN_C_BEGIN

int ZeOpenMpg2Codec(AVCodecContext* context) {
  return ZeOpenBuiltinCodec<CZeMpg2Codec>(context);
}

int ZeDecodeMpg2Codec(AVCodecContext* context, AVFrame* frame, int* got, AVPacket* packet) {
  CZeMpg2Codec* adapter = ZeBuiltinAdapter<CZeMpg2Codec>(context);
  if (!adapter || !frame || !got) return -1;
  return adapter->Decode(context, frame, got, packet);
}

// Calling this without an adapter is an error, while ZeCloseMpg2Codec returns 0 in that case.
int ZeFlushMpg2Codec(AVCodecContext* context) {
  CZeMpg2Codec* adapter = ZeBuiltinAdapter<CZeMpg2Codec>(context);
  if (!adapter) return -1;
  if (adapter->IsReady()) adapter->Flush();
  return 0;
}

int ZeCloseMpg2Codec(AVCodecContext* context) {
  return ZeCloseBuiltinCodec<CZeMpg2Codec>(context);
}

ZE_EXTERN_C_END

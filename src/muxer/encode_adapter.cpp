#include "muxer/encode_adapter.h"

CZeEncodeAdapter::CZeEncodeAdapter() : m_packet(av_packet_alloc()) {}

CZeEncodeAdapter::~CZeEncodeAdapter() = default;

ZeEncodeStatus CZeEncodeAdapter::encode(ZeMuxStream& stream, const AVFrame* frame,
                                        IZePacketSink& sink, int* written) {
  if (written) *written = 0;
  if (!m_packet || !stream.encoder || m_error != 0) return ZE_ENCODE_FAILED;
  if (m_drained) return frame ? ZE_ENCODE_FAILED : ZE_ENCODE_OK;
  int ret = avcodec_send_frame(stream.encoder.get(), frame);
  if (ret == AVERROR(EAGAIN)) {
    // Output is always collected after each input, so this only happens
    // when an encoder buffers more than one packet per input: take them
    // and offer the input again.
    ZeEncodeStatus status = receiveAll(stream, sink, written);
    if (status != ZE_ENCODE_OK) return status;
    ret = avcodec_send_frame(stream.encoder.get(), frame);
  }
  if (ret < 0 && ret != AVERROR_EOF) {
    // A refused input leaves the encoder as it was; any other failure may
    // leave it half torn down (the MP3 encoder then writes through a
    // freed buffer on its next call), so it is never called again.
    if (ret != AVERROR(EINVAL)) m_error = ret;
    return ZE_ENCODE_FAILED;
  }
  return receiveAll(stream, sink, written);
}

ZeEncodeStatus CZeEncodeAdapter::receiveAll(ZeMuxStream& stream, IZePacketSink& sink,
                                            int* written) {
  AVCodecContext* encoder = stream.encoder.get();
  for (;;) {
    int ret = avcodec_receive_packet(encoder, m_packet.get());
    if (ret == AVERROR(EAGAIN)) return ZE_ENCODE_OK;
    if (ret == AVERROR_EOF) {
      m_drained = true;
      return ZE_ENCODE_OK;
    }
    if (ret < 0) {
      m_error = ret;
      return ZE_ENCODE_FAILED;
    }
    AVPacket* packet = m_packet.get();
    // A video encoder's time base is one frame: containers that time the
    // last picture by its duration need it.
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0) packet->duration = 1;
    av_packet_rescale_ts(packet, encoder->time_base, stream.timeBase);
    packet->stream_index = stream.index;
    if (encoder->codec_type == AVMEDIA_TYPE_AUDIO) packet->flags |= AV_PKT_FLAG_KEY;
    int result = sink.writeStreamPacket(stream, packet);
    av_packet_unref(packet);
    if (result != 0) return ZE_ENCODE_WRITE_FAILED;
    if (written) ++*written;
  }
}

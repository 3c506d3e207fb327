#include "decoder/ffmpeg_decode.h"

namespace {

// 1 a frame came out, 0 none for now (more input or end), negative an error.
int receive(AVCodecContext* c, AVFrame* frame) {
  int r = avcodec_receive_frame(c, frame);
  if (r >= 0) return 1;
  if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
  return r;
}

}  // namespace

int ZeDecodeWithFFmpeg(AVCodecContext* c, AVFrame* frame, int* got, const AVPacket* p) {
  *got = 0;
  int r = receive(c, frame);
  if (r < 0) return r;
  if (r > 0) {
    *got = 1;
    return 0;
  }
  bool drain = !p || p->size <= 0;
  int sent = avcodec_send_packet(c, drain ? nullptr : p);
  // End of stream already signalled: nothing more comes out.
  if (sent == AVERROR_EOF && drain) return 0;
  if (sent < 0 && sent != AVERROR(EAGAIN)) return sent;
  r = receive(c, frame);
  if (r < 0) return r;
  *got = r;
  if (sent == AVERROR(EAGAIN)) return 0;
  return drain ? 0 : p->size;
}

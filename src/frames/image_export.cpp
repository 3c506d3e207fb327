/*
 * Saves a bitmap surface as a PNG or JPEG file by way of FFmpeg. ZeSaveBitmap looks the encoder up
 * by class identifier in kEncoders, converts the surface to that encoder's pixel format, encodes
 * it to one packet in memory and only then creates the file. A failed step yields null or false,
 * which ends the chain, so a picture that cannot be converted or encoded leaves the path
 * untouched. ZeGetEncoderClsid reads the same table to turn a MIME type into the identifier that
 * ZeSaveBitmap expects.
 */
#include <duvizeziru/frames/image_export.h>

#include <string.h>

#include <memory>
#include <string>

#include <duvizeziru/core/file.h>
#include <duvizeziru/core/lifecycle.h>

#include "core/av_ptr.h"

namespace {

// The class identifiers hosts have always used for the PNG and JPEG encoders.
const ZeGUID kPngEncoderClsid = {0x557CF406, 0x1A04, 0x11D3,
                                 {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const ZeGUID kJpegEncoderClsid = {0x557CF401, 0x1A04, 0x11D3,
                                  {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// JPEG quantiser scale: 2 keeps pictures close to the source (1 best, 31 worst).
const int kJpegQuantiser = 2;

struct ImageEncoder {
  const char16_t* mimeType;
  const ZeGUID* clsid;
  AVCodecID codec;
};

// The order is visible to callers: ZeGetEncoderClsid returns the index, 0 for PNG and 1 for JPEG.
const ImageEncoder kEncoders[] = {
    {u"image/png", &kPngEncoderClsid, AV_CODEC_ID_PNG},
    {u"image/jpeg", &kJpegEncoderClsid, AV_CODEC_ID_MJPEG},
};

bool sameGuid(const ZeGUID& a, const ZeGUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

// FFmpeg names these formats by byte order in memory, so the 24 and 32 bit surfaces, with blue in
// the lowest byte, map to BGR24 and BGRA. The channel order is consulted for the 16 bit formats
// alone; an unlisted format gives AV_PIX_FMT_NONE, which convertForEncoder turns into null.
AVPixelFormat sourceFormatOf(const CZeBitmap& bitmap) {
  bool blueHigh = bitmap.GetChannelOrder() == ZE_BITMAP_BLUE_HIGH;
  switch (bitmap.GetPixelFormat()) {
    case ZE_BITMAP_FORMAT_24BPP_RGB:
      return AV_PIX_FMT_BGR24;
    case ZE_BITMAP_FORMAT_32BPP_ARGB:
      return AV_PIX_FMT_BGRA;
    case ZE_BITMAP_FORMAT_16BPP_RGB565:
      return blueHigh ? AV_PIX_FMT_BGR565LE : AV_PIX_FMT_RGB565LE;
    case ZE_BITMAP_FORMAT_16BPP_RGB555:
      return blueHigh ? AV_PIX_FMT_BGR555LE : AV_PIX_FMT_RGB555LE;
    default:
      return AV_PIX_FMT_NONE;
  }
}

// The surface's pixels in the encoder's pixel format.
ZeFramePtr convertForEncoder(const CZeBitmap& bitmap, AVPixelFormat target) {
  AVPixelFormat source = sourceFormatOf(bitmap);
  ZeFramePtr frame(av_frame_alloc());
  if (!frame || source == AV_PIX_FMT_NONE) return nullptr;
  frame->format = target;
  frame->width = bitmap.GetWidth();
  frame->height = bitmap.GetHeight();
  // Sizes the buffer from format, width and height, so those three must be set first.
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  // Both sides have the same dimensions, so this changes the pixel format without resizing.
  ZeSwsContextPtr scaler(sws_getContext(frame->width, frame->height, source, frame->width, frame->height,
                                 target, SWS_POINT, nullptr, nullptr, nullptr));
  if (!scaler) return nullptr;
  const uint8_t* planes[4] = {bitmap.GetScan0(), nullptr, nullptr, nullptr};
  const int strides[4] = {bitmap.GetStride(), 0, 0, 0};
  // sws_scale returns the number of rows it produced; anything but the full height counts as
  // failure.
  if (sws_scale(scaler.get(), planes, strides, 0, frame->height, frame->data, frame->linesize) !=
      frame->height)
    return nullptr;
  return frame;
}

// The library lock is held from the encoder search through avcodec_open2. The frame supplies size
// and pixel format, so it must already be converted.
ZeLockedCodecContextPtr openImageEncoder(AVCodecID id, const AVFrame& frame) {
  ZeCodecLibLock lock;
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return nullptr;
  ZeLockedCodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) return nullptr;
  context->width = frame.width;
  context->height = frame.height;
  context->pix_fmt = static_cast<AVPixelFormat>(frame.format);
  // Video encoders expect a time base before they are opened, even for a single still picture.
  context->time_base = AVRational{1, 25};
  if (id == AV_CODEC_ID_MJPEG) {
    // Selects a constant quantiser instead of a bit rate; global_quality is in lambda units, hence
    // the FF_QP2LAMBDA factor.
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * kJpegQuantiser;
    context->color_range = AVCOL_RANGE_JPEG;
  }
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

// The packet holds its own reference to the encoded bytes, so it stays valid after the encoder is
// released on return.
ZePacketPtr encodeImage(AVCodecID id, AVFrame& frame) {
  ZeLockedCodecContextPtr encoder = openImageEncoder(id, frame);
  ZePacketPtr packet(av_packet_alloc());
  if (!encoder || !packet) return nullptr;
  if (id == AV_CODEC_ID_MJPEG) frame.quality = encoder->global_quality;
  if (avcodec_send_frame(encoder.get(), &frame) < 0) return nullptr;
  // One picture makes one packet; the end of input releases it at the latest.
  int result = avcodec_receive_packet(encoder.get(), packet.get());
  // EAGAIN means the encoder wants more input before it gives output; the null frame tells it that
  // none will come.
  if (result == AVERROR(EAGAIN)) {
    avcodec_send_frame(encoder.get(), nullptr);
    result = avcodec_receive_packet(encoder.get(), packet.get());
  }
  if (result < 0 || packet->size <= 0) return nullptr;
  return packet;
}

bool writeWhole(const ZeWChar* path, const AVPacket& packet) {
  CZeFile file(path, ZE_FILE_CREATE);
  if (!file.IsOpen()) return false;
  bool written = file.writeBytes(packet.data, packet.size, 1, 0) == packet.size;
  // Close stands first so that it runs after a short write too, and a failure to close also makes
  // the save fail.
  return file.Close() && written;
}

const ImageEncoder* encoderFor(const ZeGUID& clsid) {
  for (const ImageEncoder& e : kEncoders)
    if (sameGuid(*e.clsid, clsid)) return &e;
  return nullptr;
}

// PNG keeps alpha where the surface has it; JPEG takes full-range 4:2:0.
AVPixelFormat targetFormatOf(const ImageEncoder& encoder, const CZeBitmap& bitmap) {
  if (encoder.codec == AV_CODEC_ID_MJPEG) return AV_PIX_FMT_YUVJ420P;
  return bitmap.GetPixelFormat() == ZE_BITMAP_FORMAT_32BPP_ARGB ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
}

}  // namespace

// The match is exact and case-sensitive, so "image/jpg" gives -1. clsid may be null when just the
// index is wanted.
int ZeGetEncoderClsid(const ZeWChar* mimeType, ZeGUID* clsid) {
  if (!mimeType) return -1;
  for (size_t i = 0; i < sizeof(kEncoders) / sizeof(kEncoders[0]); ++i) {
    if (std::u16string(mimeType) != kEncoders[i].mimeType) continue;
    if (clsid) *clsid = *kEncoders[i].clsid;
    return static_cast<int>(i);
  }
  return -1;
}

bool ZeSaveBitmap(const CZeBitmap* bitmap, const ZeWChar* path, const ZeGUID* encoderClsid) {
  const ImageEncoder* encoder = encoderClsid ? encoderFor(*encoderClsid) : nullptr;
  // An unknown or null encoder identifier ends here, before any conversion work.
  if (!bitmap || !bitmap->IsValid() || !path || !encoder) return false;
  try {
    ZeFramePtr frame = convertForEncoder(*bitmap, targetFormatOf(*encoder, *bitmap));
    ZePacketPtr packet = frame ? encodeImage(encoder->codec, *frame) : nullptr;
    return packet && writeWhole(path, *packet);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

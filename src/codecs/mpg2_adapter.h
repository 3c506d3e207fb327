// CZeMpg2Codec: MPEG-2 video decoding with libmpeg2 behind ZeDecodeMpg2Codec.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <mpeg2dec/mpeg2.h>
}

#include <duvizeziru/core/object.h>

#include "codecs/mpg2_picture_buffers.h"


class CZeMpg2Codec : public CZeObject {
public:
  CZeMpg2Codec();
  ~CZeMpg2Codec() override;
  CZeMpg2Codec(const CZeMpg2Codec&) = delete;
  CZeMpg2Codec& operator=(const CZeMpg2Codec&) = delete;

  static bool Accepts(AVCodecID id);
  bool IsReady() const { return m_decoder != nullptr; }

  // See ZeDecodeMpg2Codec.
  int Decode(AVCodecContext* context, AVFrame* frame, int* got, const AVPacket* packet);
  // Full reset: libmpeg2 forgets the sequence, the next two pictures are
  // dropped (they would lack their references) and timestamps start over.
  void Flush();

private:
  void FeedPacket(const AVPacket* packet);
  int ConsumedBytes(const AVPacket* packet);
  int HandleDisplayPicture(AVCodecContext* context, AVFrame* frame, int* got,
                           const AVPacket* packet);
  bool ReferToPicture(const mpeg2_info_t* info, AVFrame* frame, AVPixelFormat* format);
  void StampPicture(AVFrame* frame, const AVPacket* packet);
  void TrackDecodedBuffers(mpeg2_state_t state, const mpeg2_info_t* info);
  bool IsDecodedBuffer(const mpeg2_fbuf_t* buffer) const;
  // A sequence whose pictures found no memory: logged, forgotten, -1.
  int RefuseSequence(const mpeg2_sequence_t* sequence);

  mpeg2dec_t* m_decoder = nullptr;
  CZeMpg2PictureBuffers m_pictureBuffers;
  int64_t m_nextTimestamp = AV_NOPTS_VALUE;
  int32_t m_pictureCount = 0;
  bool m_skipPictures = false;
  // A sequence end code handed to libmpeg2 at the end of the stream makes it
  // release the pictures it holds; it stays fed until real data arrives.
  uint8_t m_sequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
  bool m_draining = false;
  // The frame buffers pictures were decoded into since the last sequence
  // start or reset. On broken streams libmpeg2 can name a display buffer it
  // never decoded into, or one it has freed since: only these are copied.
  static constexpr int kTrackedBuffers = 4;
  const uint8_t* m_decodedBuffers[kTrackedBuffers] = {};
  int m_nextTracked = 0;
  bool m_skipSequence = false;
};

// CZeTextCodec: plain-text (and SubRip) subtitles behind ZeDecodeTextCodec.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/object.h>

class CZeTextCodec : public CZeObject {
public:
  CZeTextCodec() = default;
  ~CZeTextCodec() override;

  static bool Accepts(AVCodecID id);
  bool IsReady() const { return true; }

  // See ZeDecodeTextCodec.
  int Decode(AVCodecID codec, AVSubtitle* subtitle, int* got, const AVPacket* packet);
};

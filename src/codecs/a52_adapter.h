// CZeA52Codec: AC-3 decoding with liba52 behind ZeDecodeA52Codec.
#pragma once

#include <stdint.h>

extern "C" {
#include <a52dec/a52.h>
}

#include "codecs/sync_audio_codec.h"

// The largest AC-3 frame and the bytes a52_syncinfo reads.
#define ZE_A52_FRAME_CAPACITY 3840
#define ZE_A52_HEADER_SIZE 7

// The base class reaches the private hooks below through a static_cast to this type, so they need
// no virtual calls, only the friend declaration.
class CZeA52Codec
    : public CZeSyncAudioCodec<CZeA52Codec, ZE_A52_HEADER_SIZE, ZE_A52_FRAME_CAPACITY> {
public:
  CZeA52Codec();
  ~CZeA52Codec() override;
  CZeA52Codec(const CZeA52Codec&) = delete;
  CZeA52Codec& operator=(const CZeA52Codec&) = delete;

  static bool Accepts(AVCodecID id);
  bool IsReady() const { return m_state != nullptr; }

private:
  friend class CZeSyncAudioCodec<CZeA52Codec, ZE_A52_HEADER_SIZE, ZE_A52_FRAME_CAPACITY>;
  int SyncInfo();
  const ZeChannelRow* StartFrame();
  // An AC-3 frame carries six blocks of 256 samples per channel, so six output channels give 6 *
  // 256 * 6 = 9216 samples.
  int BlockCount() const { return 6; }
  bool DecodeBlock();
  const float* BlockSamples() { return a52_samples(m_state); }

  // While this is null IsReady() is false, and ZeOpenBuiltinCodec deletes the adapter instead of
  // storing it.
  a52_state_t* m_state = nullptr;
};

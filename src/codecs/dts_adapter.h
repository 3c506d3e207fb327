// CZeDTSCodec: DTS decoding with libdca behind ZeDecodeDTSCodec.
#pragma once

#include <stdint.h>

extern "C" {
#include <dca.h>
}

#include "codecs/sync_audio_codec.h"

// Room for the largest DTS frame, and the bytes dca_syncinfo reads.
#define ZE_DTS_FRAME_CAPACITY 24576
#define ZE_DTS_HEADER_SIZE 14

class CZeDTSCodec
    : public CZeSyncAudioCodec<CZeDTSCodec, ZE_DTS_HEADER_SIZE, ZE_DTS_FRAME_CAPACITY> {
public:
  CZeDTSCodec();
  ~CZeDTSCodec() override;
  CZeDTSCodec(const CZeDTSCodec&) = delete;
  CZeDTSCodec& operator=(const CZeDTSCodec&) = delete;

  static bool Accepts(AVCodecID id);
  bool IsReady() const { return m_state != nullptr; }

private:
  friend class CZeSyncAudioCodec<CZeDTSCodec, ZE_DTS_HEADER_SIZE, ZE_DTS_FRAME_CAPACITY>;
  int SyncInfo();
  const ZeChannelRow* StartFrame();
  int BlockCount() { return dca_blocks_num(m_state); }
  bool DecodeBlock() { return dca_block(m_state) == 0; }
  const float* BlockSamples() { return dca_samples(m_state); }

  dca_state_t* m_state = nullptr;
  // The output level, fixed: libdca rewrites the level it is handed.
  const float m_level = 1.0f;
  int m_frameLength = 0;
};

// The fixed 48-byte header of a DPG file and where its sections lie.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr size_t ZE_DPG_HEADER_SIZE = 48;
constexpr uint32_t ZE_DPG_AUDIO_MP2 = 0;
constexpr uint32_t ZE_DPG_AUDIO_VORBIS = 3;

// What the header says about the streams; filled from the encoders.
struct ZeDpgStreamFacts {
  bool hasVideo = false;
  uint32_t frameCount = 0;
  int timeBaseNum = 0;  // the video encoder's time base (one frame's duration)
  int timeBaseDen = 0;
  bool hasAudio = false;
  uint32_t sampleRate = 0;
  uint32_t audioCodec = ZE_DPG_AUDIO_MP2;
};

// Every field of the header, in file order; offsets are absolute.
struct ZeDpgHeader {
  uint32_t frameCount = 0;
  uint32_t frameRate = 0;  // frames per second × 256, rounded to nearest
  uint32_t sampleRate = 0;
  uint32_t audioCodec = 0;
  uint32_t audioOffset = ZE_DPG_HEADER_SIZE;
  uint32_t audioSize = 0;
  uint32_t videoOffset = 0;
  uint32_t videoSize = 0;
  uint32_t tableOffset = 0;
  uint32_t tableSize = 0;
  uint32_t lastField = 0;  // 3 with video, 0 without
};

// floor(den / num × 256 + 0.5); 0 when the time base is not usable.
uint32_t ZeDpgFrameRateField(int timeBaseNum, int timeBaseDen);

// Lays out a file holding audioBytes of audio and videoBytes of video (the
// table size stays 0 until the table is known). False when the file would
// not fit the header's 32-bit offsets.
bool ZeDpgMakeHeader(const ZeDpgStreamFacts& facts, uint64_t audioBytes, uint64_t videoBytes,
                     ZeDpgHeader* header);

// The header as stored: "DPG2" then eleven little-endian 32-bit fields.
void ZeDpgSerializeHeader(const ZeDpgHeader& header, uint8_t out[ZE_DPG_HEADER_SIZE]);

// Stores value little-endian in out[0..3].
void ZeDpgPutUint32(uint8_t* out, uint32_t value);

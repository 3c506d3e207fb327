/*
 * Computes where the sections of a DPG file lie and turns the header into bytes. ZeDpgMakeHeader
 * fills the fields from the stream facts and the two byte counts, and ZeDpgSerializeHeader stores
 * them in an order that the assembler's later patch of the table size relies on.
 */
#include "muxer/dpg_layout.h"

#include <math.h>

namespace {

constexpr uint32_t kLastFieldWithVideo = 3;

uint64_t roundUpTo4(uint64_t value) { return (value + 3) & ~uint64_t(3); }

}  // namespace

uint32_t ZeDpgFrameRateField(int timeBaseNum, int timeBaseDen) {
  if (timeBaseNum <= 0 || timeBaseDen <= 0) return 0;
  // A time base of 1001/30000 gives 29.97 * 256 = 7672.33, stored as 7672.
  double rate = floor(static_cast<double>(timeBaseDen) / timeBaseNum * 256.0 + 0.5);
  // Converting a double beyond the 32-bit range would be undefined, so such a rate becomes 0, like
  // an unusable time base.
  return rate > UINT32_MAX ? 0 : static_cast<uint32_t>(rate);
}

bool ZeDpgMakeHeader(const ZeDpgStreamFacts& facts, uint64_t audioBytes, uint64_t videoBytes,
                     ZeDpgHeader* header) {
  *header = ZeDpgHeader();
  if (facts.hasAudio) {
    header->sampleRate = facts.sampleRate;
    header->audioCodec = facts.audioCodec;
  }
  if (facts.hasVideo) {
    header->frameCount = facts.frameCount;
    header->frameRate = ZeDpgFrameRateField(facts.timeBaseNum, facts.timeBaseDen);
    header->lastField = kLastFieldWithVideo;
  }
  // For 1001 audio and 4998 video bytes, 48 + 1001 = 1049 rounds up to 1052, and 1052 + 4998 =
  // 6050 rounds up to 6052.
  uint64_t videoOffset = roundUpTo4(ZE_DPG_HEADER_SIZE + audioBytes);
  uint64_t tableOffset = roundUpTo4(videoOffset + videoBytes);
  // The sums are 64-bit and the table offset is the largest value, so this one test covers the
  // four narrowing casts below.
  if (tableOffset > UINT32_MAX) return false;
  header->audioSize = static_cast<uint32_t>(audioBytes);
  header->videoOffset = static_cast<uint32_t>(videoOffset);
  header->videoSize = static_cast<uint32_t>(videoBytes);
  header->tableOffset = static_cast<uint32_t>(tableOffset);
  return true;
}

void ZeDpgPutUint32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

void ZeDpgSerializeHeader(const ZeDpgHeader& header, uint8_t out[ZE_DPG_HEADER_SIZE]) {
  static const uint8_t kMagic[4] = {'D', 'P', 'G', '2'};
  const uint32_t fields[] = {header.frameCount,  header.frameRate,   header.sampleRate,
                             header.audioCodec,  header.audioOffset, header.audioSize,
                             header.videoOffset, header.videoSize,   header.tableOffset,
                             header.tableSize,   header.lastField};
  for (size_t i = 0; i < 4; ++i) out[i] = kMagic[i];
  for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) ZeDpgPutUint32(out + 4 + 4 * i, fields[i]);
}

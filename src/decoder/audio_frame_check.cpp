/*
 * Works out from a few header bytes how long an audio frame should be. For MPEG audio the header
 * is unpacked, a sample rate settled and the layer's length formula applied. That rate stays in
 * one process-wide atomic, which later headers without a rate and ZeLastMpegAudioSampleRate read.
 * The DTS and DVD PCM helpers keep no state.
 */
#include "decoder/audio_frame_check.h"

#include <atomic>

namespace {

// Kilobits per second by [lower rate][layer - 1][bit-rate index].
const int kBitRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
const int kSampleRates[3] = {44100, 48000, 32000};

// One value for the whole process, as headers without a rate borrow it.
std::atomic<int> g_lastMpegAudioSampleRate{0};

// Each shift halves the MPEG-1 rate: index 0 with both flags set gives 44100 >> 2 = 11025.
int sampleRateOf(uint32_t header, int lowerRate, int mpeg25) {
  int index = (header >> 10) & 3;
  int rate = index < 3 ? kSampleRates[index] >> (lowerRate + mpeg25) : 0;
  if (rate == 0) rate = g_lastMpegAudioSampleRate.load();
  if (rate == 0) rate = 48000;
  g_lastMpegAudioSampleRate.store(rate);
  return rate;
}

}  // namespace

int ZeMpegAudioFrameLength(const uint8_t* header) {
  uint32_t h = (uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) |
               (uint32_t(header[2]) << 8) | header[3];
  // Bit 20 clear means MPEG-2.5, which keeps both flags at 1.
  int lowerRate = 1;
  int mpeg25 = 1;
  if (h & (1u << 20)) {
    lowerRate = (h & (1u << 19)) ? 0 : 1;
    mpeg25 = 0;
  }
  // Layer bits 3, 2, 1 mean layers 1, 2, 3; the reserved 0 becomes 4 and must be turned away
  // before the table is indexed.
  int layer = 4 - static_cast<int>((h >> 17) & 3);
  int bitRateIndex = (h >> 12) & 15;
  int padding = (h >> 9) & 1;
  // Runs before the checks below, so even a header that yields 0 updates the shared rate.
  int rate = sampleRateOf(h, lowerRate, mpeg25);
  if (layer > 3 || bitRateIndex == 0 || bitRateIndex == 15) return 0;
  long long kbps = kBitRates[lowerRate][layer - 1][bitRateIndex];
  switch (layer) {
    case 1: return static_cast<int>((kbps * 12000 / rate + padding) * 4);
    case 2: return static_cast<int>(kbps * 144000 / rate + padding);
    // Lower-rate layer III frames hold half the samples, hence the doubled divisor: 64 kbps at
    // 22050 Hz gives 9216000 / 44100 = 208 bytes, plus padding.
    default: return static_cast<int>(kbps * 144000 / (static_cast<long long>(rate) << lowerRate) + padding);
  }
}

int ZeLastMpegAudioSampleRate() { return g_lastMpegAudioSampleRate.load(); }

int ZeFindDtsSync(const uint8_t* data, int size) {
  for (int i = 0; i + 4 <= size; ++i)
    if (data[i] == 0x7F && data[i + 1] == 0xFE && data[i + 2] == 0x80 && data[i + 3] == 0x01)
      return i;
  return -1;
}

// Two samples per channel make 20-bit audio fill whole bytes: 1 x 20 x 2 / 8 = 5.
int ZeDvdPcmFrameBytes(int channels, int bitsPerCodedSample) {
  return channels * bitsPerCodedSample * 2 / 8;
}

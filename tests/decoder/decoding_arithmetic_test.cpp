// The decoding paths' arithmetic: video timestamp repair, audio frame checks
// and byte timing, DVD colour maps and palettes, the channel order.
#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "decoder/audio_channel_order.h"
#include "decoder/audio_clock.h"
#include "decoder/audio_frame_check.h"
#include "decoder/subtitle_palette.h"
#include "decoder/video_clock.h"

namespace {

// --- video timestamps ---

// One timed picture as the decoder handles it: measure, correct, remember.
long long Timed(ZeVideoClock& clock, long long t, long long codecDuration) {
  ZeMeasureFrameDuration(clock, t);
  long long c = ZeCorrectTimestamp(clock, t, codecDuration);
  clock.lastCorrected = c;
  clock.last = t;
  return c;
}

TEST(VideoClock, NtscTicksConvertAndPassUnchanged) {
  // 1/90000 time base: one tick is 111 (truncated); 3003 ticks 333,666.
  ZeVideoClock clock;
  const long long kCodec = 333666;
  EXPECT_EQ(Timed(clock, 0 * 10000000LL / 90000, kCodec), 0);
  EXPECT_EQ(Timed(clock, 3003 * 10000000LL / 90000, kCodec), 333666);
  EXPECT_EQ(Timed(clock, 6006 * 10000000LL / 90000, kCodec), 667333);
  EXPECT_EQ(10000000LL / 90000, 111);
}

TEST(VideoClock, JumpsBackAndFarAheadAreHeldIn) {
  const long long d = 400000;
  ZeVideoClock clock;
  clock.lastCorrected = 10 * d;
  EXPECT_EQ(ZeCorrectTimestamp(clock, 10 * d - 10000000, d), 10 * d + d / 5);
  EXPECT_EQ(ZeCorrectTimestamp(clock, 20 * d, d), 10 * d + 5 * d);
  EXPECT_EQ(ZeCorrectTimestamp(clock, 11 * d, d), 11 * d);
  // A codec duration outside 100,000..10,000,000 gives way to 400,000.
  EXPECT_EQ(ZeCorrectTimestamp(clock, 0, 50000), 10 * d + 400000 / 5);
  // The measured duration wins over the codec's.
  clock.detected = 1000000;
  EXPECT_EQ(ZeCorrectTimestamp(clock, 0, d), 10 * d + 200000);
}

TEST(VideoClock, UntimedPicturesAreSpacedByTheBestDurationKnown) {
  struct Case { long long codec; long long step; bool usedDefault; };
  for (Case c : {Case{333333, 333333, false}, Case{50000, 400000, true},
                 Case{10000000, 400000, true}}) {
    ZeVideoClock clock;
    bool usedDefault = true;
    EXPECT_EQ(ZeAdvanceUntimed(clock, c.codec, &usedDefault), 0);
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(ZeAdvanceUntimed(clock, c.codec, &usedDefault), c.step);
    EXPECT_EQ(usedDefault, c.usedDefault);
    EXPECT_EQ(ZeAdvanceUntimed(clock, c.codec, &usedDefault), 2 * c.step);
  }
  ZeVideoClock measured;
  measured.last = 1000;
  measured.detected = 300000;
  bool usedDefault = true;
  EXPECT_EQ(ZeAdvanceUntimed(measured, 50000, &usedDefault), 301000);
  EXPECT_FALSE(usedDefault);
}

TEST(VideoClock, DurationIsMeasuredFromTheTwentyFifthFrameAndRefinedEvery300) {
  ZeVideoClock clock;
  EXPECT_FALSE(ZeMeasureFrameDuration(clock, ZE_NOPTS_VALUE));
  // Steady timestamps in a 1/30 time base.
  for (int i = 0; i <= 25; ++i) {
    EXPECT_EQ(clock.detected, ZE_NOPTS_VALUE) << i;
    ZeMeasureFrameDuration(clock, i * 10000000LL / 30);
  }
  EXPECT_EQ(clock.detected, 333333);
  // Between re-measurements the value stays, whatever comes.
  for (int i = 26; i < 300; ++i) ZeMeasureFrameDuration(clock, i * 400000LL);
  EXPECT_EQ(clock.detected, 333333);
  ZeMeasureFrameDuration(clock, 300 * 400000LL);
  EXPECT_EQ(clock.detected, (300 * 400000LL) / 300);
  // A seek restarts the timing but keeps what was measured.
  ZeRestartVideoClock(clock);
  EXPECT_EQ(clock.first, ZE_NOPTS_VALUE);
  EXPECT_EQ(clock.lastCorrected, ZE_NOPTS_VALUE);
  EXPECT_EQ(clock.detected, 400000);
}

// --- audio ---

TEST(AudioClock, PacketsWithoutTimesAreTimedByBytes) {
  const long long bps = 48000 * 2 * 2;  // 48 kHz stereo 16-bit
  long long first = ZeAudioTimestampFromBytes(ZE_NOPTS_VALUE, 4608, 4608, bps);
  EXPECT_EQ(first, 240000);  // its own length: the position includes it
  EXPECT_EQ(ZeAudioTimestampFromBytes(first, 9216, 4608, bps), 480000);
  // No bytes per second: the last timestamp stays.
  EXPECT_EQ(ZeAudioTimestampFromBytes(first, 9216, 4608, 0), first);
  EXPECT_EQ(ZeAudioTimestampFromBytes(ZE_NOPTS_VALUE, 9216, 4608, 0), 0);
  // Ticks of a 1/90000 stream (tick 111) that 4608 bytes last.
  EXPECT_EQ(ZeAudioBytesToTicks(4608, bps, 111), 240000 / 111);
  EXPECT_EQ(ZeAudioBytesToTicks(4608, 0, 111), 0);
  // A seek to 2.5 s on 44.1 kHz stereo 16-bit counts two whole seconds.
  EXPECT_EQ(ZeSeekBytePosition(176400, 25000000), 352800);
}

TEST(AudioFrameCheck, MpegHeadersGiveTheirFrameLengths) {
  struct Case { uint8_t header[4]; int length; };
  const Case cases[] = {
      {{0xFF, 0xFD, 0xA4, 0x00}, 576},   // MPEG-1 layer II, 192 kbit/s, 48 kHz
      {{0xFF, 0xFD, 0xA6, 0x00}, 577},   // the same, padded
      {{0xFF, 0xFB, 0x90, 0x00}, 417},   // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
      {{0xFF, 0xF5, 0x84, 0x00}, 384},   // MPEG-2 layer II, 64 kbit/s, 24 kHz
      {{0xFF, 0xFF, 0x44, 0x00}, 128},   // MPEG-1 layer I, 128 kbit/s, 48 kHz
      {{0xFF, 0xF3, 0x84, 0x00}, 192},   // MPEG-2 layer III, 64 kbit/s, 24 kHz
      {{0xFF, 0xFD, 0x04, 0x00}, 0},     // free format: no length
  };
  for (const Case& c : cases) EXPECT_EQ(ZeMpegAudioFrameLength(c.header), c.length);
  // A reserved rate borrows the last one seen (48 kHz from the case above).
  const uint8_t reserved[4] = {0xFF, 0xFD, 0xAC, 0x00};
  EXPECT_EQ(ZeMpegAudioFrameLength(reserved), 576);
  EXPECT_EQ(ZeLastMpegAudioSampleRate(), 48000);
}

TEST(AudioFrameCheck, DtsSyncAndDvdPcmFrames) {
  const uint8_t data[] = {0, 1, 2, 0x7F, 0xFE, 0x80, 0x01, 9};
  EXPECT_EQ(ZeFindDtsSync(data, sizeof(data)), 3);
  EXPECT_EQ(ZeFindDtsSync(data, 6), -1);
  EXPECT_EQ(ZeDvdPcmFrameBytes(2, 16), 8);
  EXPECT_EQ(ZeDvdPcmFrameBytes(6, 20), 30);
}

// --- subtitles ---

std::vector<uint8_t> SpuPacket(std::vector<uint8_t> commands, bool wideOffsets) {
  // Header, then one control sequence at a fixed position: its date, the
  // offset of the next sequence (itself: the last one), then commands.
  std::vector<uint8_t> p;
  int at = wideOffsets ? 10 : 4;
  if (wideOffsets)
    p = {0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(at)};
  else
    p = {0, 0x40, 0, static_cast<uint8_t>(at)};
  p.push_back(0);
  p.push_back(0);
  for (int i = 0; i < (wideOffsets ? 3 : 1); ++i) p.push_back(0);
  p.push_back(static_cast<uint8_t>(at));
  p.insert(p.end(), commands.begin(), commands.end());
  p.push_back(0xFF);
  p.resize(p.size() + 4, 0);
  return p;
}

TEST(SubtitlePalette, ColourMapsAreFoundInSpuControlSequences) {
  int map[4] = {};
  std::vector<uint8_t> plain = SpuPacket({0x01, 0x03, 0x12, 0x34}, false);
  ASSERT_TRUE(ZeFindSpuColormap(plain.data(), static_cast<int>(plain.size()), map));
  EXPECT_EQ(std::vector<int>(map, map + 4), (std::vector<int>{4, 3, 2, 1}));
  std::vector<uint8_t> wide = SpuPacket({0x04, 0xAB, 0xCD, 0x03, 0x12, 0x34}, true);
  int wideMap[4] = {};
  ASSERT_TRUE(ZeFindSpuColormap(wide.data(), static_cast<int>(wide.size()), wideMap));
  EXPECT_EQ(std::vector<int>(wideMap, wideMap + 4), (std::vector<int>{4, 3, 2, 1}));
  // An end command before the colours: no map.
  std::vector<uint8_t> ended = SpuPacket({0xFF, 0x03, 0x12, 0x34}, false);
  EXPECT_FALSE(ZeFindSpuColormap(ended.data(), static_cast<int>(ended.size()), map));
  // Two sequences pointing at each other, neither setting colours: the
  // search ends.
  const uint8_t circle[] = {0, 0x20, 0, 4, 0, 0, 0, 10, 0x01, 0x00,
                            0, 0, 0, 4, 0x02, 0x00, 0, 0, 0, 0};
  EXPECT_FALSE(ZeFindSpuColormap(circle, sizeof(circle), map));
  // Set-colour without its two bytes, and packets too short to hold anything.
  const uint8_t cut[] = {0, 0x10, 0, 4, 0, 0, 0, 4, 0x03, 0x12};
  EXPECT_FALSE(ZeFindSpuColormap(cut, sizeof(cut), map));
  EXPECT_FALSE(ZeFindSpuColormap(cut, 3, map));
  EXPECT_FALSE(ZeFindSpuColormap(nullptr, 0, map));
}

TEST(SubtitlePalette, ArgbEntriesBecomeAyuv) {
  EXPECT_EQ(ZeArgbToAyuv(0xFFFFFFFF), 0xFFFF8080u);
  EXPECT_EQ(ZeArgbToAyuv(0xFF0000FF), (0xFFu << 24) | (29u << 16) | (255u << 8) | 107u);
  EXPECT_EQ(ZeArgbToAyuv(0x00000000), 0x00008080u);
}

TEST(SubtitlePalette, OnlyBitmapRecordsAreConverted) {
  uint32_t palette[2] = {0xFFFFFFFF, 0x80000000};
  AVSubtitleRect rect = {};
  rect.nb_colors = 2;
  rect.data[1] = reinterpret_cast<uint8_t*>(palette);
  AVSubtitleRect* rects[1] = {&rect};
  AVSubtitle subtitle = {};
  subtitle.num_rects = 1;
  subtitle.rects = rects;
  subtitle.format = 1;  // text
  ZeConvertPalettesToAyuv(&subtitle);
  EXPECT_EQ(palette[0], 0xFFFFFFFFu);
  subtitle.format = 0;
  ZeConvertPalettesToAyuv(&subtitle);
  EXPECT_EQ(palette[0], 0xFFFF8080u);
  EXPECT_EQ(palette[1], 0x80008080u);
  ZeConvertPalettesToAyuv(nullptr);
}

// --- channel order ---

ZeChannelMix MixFor(uint64_t mask) {
  AVChannelLayout layout = {};
  av_channel_layout_from_mask(&layout, mask);
  return ZeChannelMixFor(layout);
}

// Output channel t's sources, as a list.
std::vector<int> Sources(const ZeChannelMix& mix, int t) {
  return std::vector<int>(mix.sources[t], mix.sources[t] + mix.sourceCount[t]);
}

TEST(ChannelOrder, LibraryOrderLayoutsPassAsTheyAre) {
  for (uint64_t mask : {AV_CH_LAYOUT_MONO, AV_CH_LAYOUT_STEREO, AV_CH_LAYOUT_4POINT0,
                        AV_CH_LAYOUT_5POINT0, AV_CH_LAYOUT_5POINT1, AV_CH_LAYOUT_6POINT1,
                        AV_CH_LAYOUT_7POINT1})
    EXPECT_TRUE(MixFor(mask).identity) << mask;
}

TEST(ChannelOrder, OtherLayoutsAreRemappedByRole) {
  // 5.1 with back surrounds: FL FR FC LFE BL BR; the surrounds take the
  // side slots, which sit at the same places.
  ZeChannelMix back = MixFor(AV_CH_LAYOUT_5POINT1_BACK);
  EXPECT_TRUE(back.identity);
  for (int t = 0; t < 6; ++t) EXPECT_EQ(Sources(back, t), std::vector<int>{t});
  // Quad FL FR BL BR into FL FR FC BC: both surrounds to the back centre.
  ZeChannelMix quad = MixFor(AV_CH_LAYOUT_QUAD);
  EXPECT_EQ(Sources(quad, 0), std::vector<int>{0});
  EXPECT_EQ(Sources(quad, 1), std::vector<int>{1});
  EXPECT_TRUE(Sources(quad, 2).empty());
  EXPECT_EQ(Sources(quad, 3), (std::vector<int>{2, 3}));
  // 2.1 FL FR LFE into FL FR BC: the LFE joins both fronts.
  ZeChannelMix twoOne = MixFor(AV_CH_LAYOUT_2POINT1);
  EXPECT_EQ(Sources(twoOne, 0), (std::vector<int>{0, 2}));
  EXPECT_EQ(Sources(twoOne, 1), (std::vector<int>{1, 2}));
  EXPECT_TRUE(Sources(twoOne, 2).empty());
}

TEST(ChannelOrder, SamplesAreInterleavedRemappedAndMixedWithSaturation) {
  // Custom order L R Ls Rs C LFE (the AC-3 adapter's six channels), packed,
  // remapped in place.
  const AVChannel roles[6] = {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_SIDE_LEFT,
                              AV_CHAN_SIDE_RIGHT, AV_CHAN_FRONT_CENTER, AV_CHAN_LOW_FREQUENCY};
  AVChannelCustom map[6] = {};
  for (int c = 0; c < 6; ++c) map[c].id = roles[c];
  AVChannelLayout custom = {};
  custom.order = AV_CHANNEL_ORDER_CUSTOM;
  custom.nb_channels = 6;
  custom.u.map = map;
  ZeChannelMix mix = ZeChannelMixFor(custom);
  int16_t samples[12] = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16};
  uint8_t* data = reinterpret_cast<uint8_t*>(samples);
  EXPECT_EQ(ZeWriteLibraryOrder(mix, AV_SAMPLE_FMT_S16, &data, 2, data, sizeof(samples)), 24);
  EXPECT_EQ(std::vector<int16_t>(samples, samples + 12),
            (std::vector<int16_t>{1, 2, 5, 6, 3, 4, 11, 12, 15, 16, 13, 14}));

  // Planar float stereo interleaves; a too-small buffer takes whole frames.
  float left[3] = {0.1f, 0.2f, 0.3f}, right[3] = {-0.1f, -0.2f, -0.3f};
  const uint8_t* planes[2] = {reinterpret_cast<uint8_t*>(left), reinterpret_cast<uint8_t*>(right)};
  float out[6] = {};
  EXPECT_EQ(ZeWriteLibraryOrder(MixFor(AV_CH_LAYOUT_STEREO), AV_SAMPLE_FMT_FLTP, planes, 3,
                                reinterpret_cast<uint8_t*>(out), 5 * sizeof(float)),
            16);
  EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{0.1f, -0.1f, 0.2f, -0.2f, 0, 0}));

  // Ten channels keep their first eight.
  AVChannelLayout ten = {};
  av_channel_layout_default(&ten, 10);
  ZeChannelMix tenMix = ZeChannelMixFor(ten);
  EXPECT_EQ(tenMix.channels, 8);
  int16_t wide[20];
  for (int i = 0; i < 20; ++i) wide[i] = static_cast<int16_t>(i);
  uint8_t* w = reinterpret_cast<uint8_t*>(wide);
  EXPECT_EQ(ZeWriteLibraryOrder(tenMix, AV_SAMPLE_FMT_S16, &w, 2, w, sizeof(wide)), 32);
  EXPECT_EQ(std::vector<int16_t>(wide, wide + 16),
            (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17}));

  // Quad into 4.0: the two back channels add up, saturated.
  int16_t quad[4] = {1, 2, 30000, 10000};
  uint8_t* q = reinterpret_cast<uint8_t*>(quad);
  ZeWriteLibraryOrder(MixFor(AV_CH_LAYOUT_QUAD), AV_SAMPLE_FMT_S16, &q, 1, q, sizeof(quad));
  EXPECT_EQ(std::vector<int16_t>(quad, quad + 4), (std::vector<int16_t>{1, 2, 0, 32767}));
}

}  // namespace

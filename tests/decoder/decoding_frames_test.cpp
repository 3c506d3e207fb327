// What the decoded frames hold: thumbnails, subtitles, oversize pictures,
// the channel order, stream switches and damaged files.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
#include "support/dvd_subtitles.h"
#include "support/log_capture.h"
#include "support/case_name.h"
#include "support/test_paths.h"

namespace {

std::unique_ptr<CZeDecoder> OpenPath(const std::string& path) {
  ZeInitialiduVizezIru();
  return std::make_unique<CZeDecoder>(ZeUtf8ToUtf16(path).c_str());
}

std::unique_ptr<CZeDecoder> OpenDecoder(const std::string& fixture) {
  return OpenPath(ZeTestDataPath(fixture));
}

TEST(DecodingThreaded, ThumbnailIsTheFirstPictureInBgraAtDisplayWidth) {
  auto decoder = OpenDecoder("decoder_h264_sar.mp4");  // 128 x 96, pixels 16:15
  CZeVideoFrame* thumbnail = decoder->getThumbnailFrame();
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->GetPixFormat(), ZE_PIX_FMT_BGRA);
  EXPECT_EQ(thumbnail->GetFrameWidth(), 128 * 16 / 15);
  EXPECT_EQ(thumbnail->GetFrameHeight(), 96);
  EXPECT_EQ(thumbnail->GetTimestamp(), 0);
  EXPECT_EQ(decoder->getThumbnailFrame(), thumbnail);
}

// Hands the next count subtitles to read, giving each back after; gives up
// after many polls (the subtitle thread may still be on its way to a cue).
template <class Read>
void ForEachCue(CZeDecoder& decoder, size_t count, Read read) {
  size_t got = 0;
  for (int tries = 0; tries < 400 && got < count; ++tries) {
    CZeSubtitleFrame* frame = decoder.GetNextSubtitleFrame();
    if (!frame) continue;
    read(*frame->GetSubtitle());
    ++got;
    frame->SignalSemaSucceed();
  }
}

TEST(DecodingThreaded, TextSubtitlesArriveWithTheirTimesAndText) {
  auto decoder = OpenDecoder("decoder_avs.mkv");
  ASSERT_TRUE(decoder->SetSubtitleStreamIndex(0));
  ASSERT_TRUE(decoder->StartDecoder());
  ZePullEverything(*decoder);
  struct Cue { int64_t pts; uint32_t end; std::string text; };
  std::vector<Cue> cues;
  ForEachCue(*decoder, 2, [&](const AVSubtitle& s) {
    ASSERT_EQ(s.num_rects, 1u);
    cues.push_back({s.pts, s.end_display_time, s.rects[0]->text ? s.rects[0]->text : ""});
  });
  ASSERT_EQ(cues.size(), 2u);
  // ffprobe: packets at 122 and 722 ms lasting 500 and 250 ms.
  EXPECT_EQ(cues[0].pts, 122000);
  EXPECT_EQ(cues[0].end, 500u);
  EXPECT_NE(cues[0].text.find("Hello"), std::string::npos);
  EXPECT_EQ(cues[1].pts, 722000);
  EXPECT_EQ(cues[1].end, 250u);
  EXPECT_NE(cues[1].text.find("World"), std::string::npos);
}

// DVD bitmap subtitles: the palette the decoder built from the track's own
// palette arrives in AYUV (white fill, black outline), and each cue lasts
// until its stop command, not a default length.
TEST(DecodingThreaded, DvdSubtitlesArriveInAyuvAndLastUntilTheirStop) {
  std::string base = ZeTestOutputPath("decoding_dvdsub");
  ASSERT_TRUE(ZeWriteVobSub(base, {{0.0, 0.5}, {1.0, 4.0}}));
  std::string clip = ZeTestOutputPath("decoding_dvdsub.mkv");
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x480:rate=25:duration=5 -i '" +
                   base + ".idx' -map 0:v -map 1:s -c:v mpeg2video -c:s copy '" + clip + "'",
               &status);
  ASSERT_EQ(status, 0);
  auto decoder = OpenPath(clip);
  ASSERT_TRUE(decoder->SetSubtitleStreamIndex(0));
  ASSERT_TRUE(decoder->StartDecoder());
  ZePullEverything(*decoder);
  struct Cue { int64_t pts; uint32_t start, end; uint32_t fill, outline; };
  std::vector<Cue> cues;
  ForEachCue(*decoder, 2, [&](const AVSubtitle& s) {
    ASSERT_EQ(s.num_rects, 1u);
    const uint32_t* palette = reinterpret_cast<const uint32_t*>(s.rects[0]->data[1]);
    cues.push_back({s.pts, s.start_display_time, s.end_display_time, palette[1], palette[2]});
  });
  ASSERT_EQ(cues.size(), 2u);
  const int64_t pts[] = {0, 1000000};
  const uint32_t ends[] = {500, 3000};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(cues[i].pts, pts[i]) << "cue " << i;
    EXPECT_EQ(cues[i].start, 0u) << "cue " << i;
    EXPECT_NEAR(cues[i].end, ends[i], 12) << "cue " << i << " (stop commands count 1024/90000 s)";
    EXPECT_EQ(cues[i].fill, 0xFFFF8080u) << "cue " << i << ": opaque white, Y 255";
    EXPECT_EQ(cues[i].outline, 0xFF008080u) << "cue " << i << ": opaque black, Y 0";
  }
}

// The times of the next count subtitles (fewer when they do not come).
std::vector<int64_t> PollSubtitles(CZeDecoder& decoder, size_t count) {
  std::vector<int64_t> times;
  ForEachCue(decoder, count, [&](const AVSubtitle& s) { times.push_back(s.pts); });
  return times;
}

TEST(DecodingThreaded, SubtitlesTurnedOffStopTheirThreadAndBackOnRestartIt) {
  auto decoder = OpenDecoder("decoder_avs.mkv");
  ASSERT_TRUE(decoder->SetSubtitleStreamIndex(0));
  ASSERT_TRUE(decoder->StartDecoder());
  ASSERT_TRUE(decoder->SetSubtitleStreamIndex(-1));
  EXPECT_EQ(decoder->GetNextSubtitleFrame(), nullptr);
  ZePullEverything(*decoder);
  ASSERT_TRUE(decoder->SetSubtitleStreamIndex(0));
  ASSERT_TRUE(decoder->SeekMediaFile(0));
  ZePullEverything(*decoder);
  EXPECT_EQ(PollSubtitles(*decoder, 2), (std::vector<int64_t>{122000, 722000}));
}

TEST(DecodingThreaded, PicturesWiderThanTheLimitComeInsideItWithTheirShape) {
  auto decoder = OpenDecoder("decoding_wide.mkv");  // 2560 x 80
  ASSERT_TRUE(decoder->StartDecoder());
  CZeVideoFrame* frame = decoder->GetNextVideoFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetFrameWidth(), 2048);
  EXPECT_EQ(frame->GetFrameHeight(), 64);
  frame->SignalSemaSucceed();
  EXPECT_EQ(ZePullEverything(*decoder).videoFrames, 1);
}

TEST(DecodingThreaded, PicturesInFormatsWithoutALibraryNumberComeAs8BitYuv) {
  auto decoder = OpenDecoder("decoding_10bit.mkv");  // yuv420p10le, 64 x 48
  ASSERT_TRUE(decoder->StartDecoder());
  int frames = 0;
  while (CZeVideoFrame* frame = decoder->GetNextVideoFrame()) {
    EXPECT_EQ(frame->GetPixFormat(), ZE_PIX_FMT_YUV420P);
    EXPECT_EQ(frame->GetFrameWidth(), 64);
    EXPECT_EQ(frame->GetFrameHeight(), 48);
    // The conversion carried the pixels: testsrc's picture is bright.
    long long sum = 0;
    for (int row = 0; row < 48; ++row)
      for (int col = 0; col < 64; ++col) sum += frame->GetPanelData(0)[row * frame->GetStrideSize(0) + col];
    EXPECT_GT(sum / (64 * 48), 60);
    frame->SignalSemaSucceed();
    ++frames;
  }
  EXPECT_EQ(frames, 5);
}

// Asked to, the decoder keeps a 10-bit picture's depth in the library's
// 16-bit planar twin: the same picture as the 8-bit path gives, with the
// two lowest of its 10 bits that the 8-bit path loses.
TEST(DecodingThreaded, DeepPicturesKeptComeAs16BitYuvWithTheirLowBits) {
  std::vector<std::vector<int>> eightBit;
  for (bool keep : {false, true}) {
    auto decoder = OpenDecoder("decoding_10bit.mkv");  // yuv420p10le, 64 x 48
    decoder->SetKeepDeepPictures(keep);
    ASSERT_TRUE(decoder->StartDecoder());
    int frame = 0, lowBitsSet = 0;
    while (CZeVideoFrame* f = decoder->GetNextVideoFrame()) {
      EXPECT_EQ(f->GetPixFormat(), keep ? ZE_PIX_FMT_YUV420P16LE : ZE_PIX_FMT_YUV420P);
      if (!keep) eightBit.emplace_back();
      for (int row = 0; row < 48; ++row) {
        for (int col = 0; col < 64; ++col) {
          const unsigned char* line = f->GetPanelData(0) + row * f->GetStrideSize(0);
          if (!keep) {
            eightBit.back().push_back(line[col]);
            continue;
          }
          const int value = line[2 * col] | line[2 * col + 1] << 8;
          lowBitsSet += (value >> 6 & 3) != 0;
          ASSERT_LE(std::abs((value >> 8) - eightBit[frame][row * 64 + col]), 1) << row << "," << col;
        }
      }
      f->SignalSemaSucceed();
      ++frame;
    }
    EXPECT_EQ(frame, 5);
    if (keep) {
      EXPECT_GT(lowBitsSet, 0);
    }
  }
}

// Power of frequency f in one channel of interleaved 16-bit samples.
double TonePower(const std::vector<int16_t>& samples, int channels, int channel, double f,
                 int rate) {
  double re = 0, im = 0;
  size_t n = samples.size() / channels;
  for (size_t i = 0; i < n; ++i) {
    double phase = 2 * M_PI * f * i / rate;
    re += samples[i * channels + channel] * cos(phase);
    im += samples[i * channels + channel] * sin(phase);
  }
  return (re * re + im * im) / n;
}

struct ToneCase {
  const char* fixture;
  int channels;
  // The tone each output channel must carry (Hz); 0: not checked.
  int tones[6];
};

class DecodingThreadedChannelOrder : public ::testing::TestWithParam<ToneCase> {};

// Fixture channel i carries 300 + 200 i Hz in the source layout's order;
// the frames must carry them in FL FR FC LFE SL SR.
TEST_P(DecodingThreadedChannelOrder, ChannelsComeInTheLibraryOrder) {
  const ToneCase& c = GetParam();
  auto decoder = OpenDecoder(c.fixture);
  ASSERT_TRUE(decoder->StartDecoder());
  std::vector<int16_t> samples;
  int rate = 0;
  while (CZeAudioFrame* frame = decoder->GetNextAudioFrame()) {
    EXPECT_EQ(frame->GetChannel(), c.channels);
    EXPECT_EQ(frame->GetSampleFormat(), ZE_SAMPLE_FMT_S16);
    rate = frame->GetSampleRate();
    const int16_t* data = reinterpret_cast<const int16_t*>(frame->GetDataPointer());
    samples.insert(samples.end(), data, data + frame->GetDataSize() / 2);
    frame->SignalSemaSucceed();
  }
  ASSERT_GT(rate, 0);
  for (int ch = 0; ch < c.channels; ++ch) {
    if (!c.tones[ch]) continue;
    double own = TonePower(samples, c.channels, ch, c.tones[ch], rate);
    for (int other = 0; other < c.channels; ++other) {
      if (other == ch || !c.tones[other]) continue;
      EXPECT_GT(own, 10 * TonePower(samples, c.channels, ch, c.tones[other], rate))
          << "channel " << ch << " carries " << c.tones[other] << " Hz";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DecodingThreadedChannelOrder,
    ::testing::Values(
        // FFmpeg's FLAC decoder, back surrounds: they become the side ones.
        ToneCase{"decoding_51back.flac", 6, {300, 500, 700, 900, 1100, 1300}},
        // The built-in AC-3 decoder; its LFE is low-passed away.
        ToneCase{"codecs/ac3_51.ac3", 6, {300, 500, 700, 0, 1100, 1300}},
        // The built-in DTS decoder.
        ToneCase{"codecs/dts_51.dts", 6, {300, 500, 700, 0, 1100, 1300}}),
    [](const ::testing::TestParamInfo<ToneCase>& info) { return ZeCaseName(info.param.fixture); });

// Built-in AC-3 frames through the threads, timed from their packets.
TEST(DecodingThreaded, AudioFramesAreSpacedByTheirLength) {
  for (const char* fixture : {"decoder_mpeg2_ac3.mpg", "demo-sample.mkv"}) {
    auto decoder = OpenDecoder(fixture);
    ASSERT_TRUE(decoder->StartDecoder());
    std::vector<int64_t> times = ZePullEverything(*decoder).audioTimestamps;
    ASSERT_GT(times.size(), 10u);
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_NEAR(times[i] - times[i - 1], 320000, 111) << fixture << " frame " << i;  // 1536 at 48 kHz
  }
}

TEST(DecodingThreaded, AfterAnAudioSwitchOnlyTheNewStreamDecodes) {
  ZeLogCapture log;
  auto decoder = OpenDecoder("decoding_two_audio_long.mka");  // AC-3 48 kHz at 0, MP2 44.1 kHz at 1
  ASSERT_EQ(decoder->GetAudioStreamIndex(), 1);
  ASSERT_TRUE(decoder->StartDecoder());
  CZeAudioFrame* first = decoder->GetNextAudioFrame();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetSampleRate(), 44100);
  first->SignalSemaSucceed();
  ASSERT_TRUE(decoder->SetAudioStreamIndex(0));
  ZeDecodedTotals rest = ZePullEverything(*decoder);
  // Frames decoded before the switch may still be queued; once the new
  // stream's frames come, no packet of the old stream follows.
  auto firstNew = std::find(rest.audioRates.begin(), rest.audioRates.end(), 48000);
  ASSERT_NE(firstNew, rest.audioRates.end());
  EXPECT_EQ(std::count(firstNew, rest.audioRates.end(), 44100), 0);
  EXPECT_EQ(log.Count("Failed to decode audio frame:" + ZeTestDataPath("decoding_two_audio_long.mka")), 0);
}

// A copy of a fixture with damage: bytes overwritten at a few places, or
// the file cut short.
std::string DamagedCopy(const std::string& fixture, const std::string& name, bool truncate) {
  FILE* in = fopen(ZeTestDataPath(fixture).c_str(), "rb");
  std::vector<unsigned char> bytes;
  for (int c = fgetc(in); c != EOF; c = fgetc(in)) bytes.push_back(static_cast<unsigned char>(c));
  fclose(in);
  if (truncate) {
    bytes.resize(bytes.size() * 6 / 10);
  } else {
    for (size_t at = bytes.size() / 4; at < bytes.size(); at += bytes.size() / 5)
      for (size_t i = 0; i < 300 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<unsigned char>(i * 37);
  }
  std::string path = ZeTestOutputPath(name);
  FILE* out = fopen(path.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), out);
  fclose(out);
  return path;
}

class DecodingThreadedDamaged : public ::testing::TestWithParam<bool> {};

TEST_P(DecodingThreadedDamaged, DecodesOnToACleanEnd) {
  bool truncate = GetParam();
  for (const char* fixture : {"decoding_gop.mkv", "decoder_mpeg2_ac3.mpg"}) {
    std::string path = DamagedCopy(fixture, std::string(truncate ? "cut_" : "hit_") + fixture, truncate);
    auto decoder = OpenPath(path);
    ASSERT_TRUE(decoder->IsvalidateMediaFile()) << fixture;
    ASSERT_TRUE(decoder->StartDecoder());
    ZeDecodedTotals totals = ZePullEverything(*decoder);
    int whole = ZeProbeVideoFrames(ZeTestDataPath(fixture), decoder->GetVideoStreamFileIndex());
    EXPECT_GT(totals.videoFrames, whole / 3) << fixture;
    EXPECT_LE(totals.videoFrames, whole + 1) << fixture;
    EXPECT_GT(totals.audioSamples, 0) << fixture;
    EXPECT_EQ(decoder->GetNextVideoFrame(), nullptr);
    EXPECT_EQ(decoder->GetNextAudioFrame(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, DecodingThreadedDamaged, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Truncated") : std::string("Overwritten");
                         });

}  // namespace

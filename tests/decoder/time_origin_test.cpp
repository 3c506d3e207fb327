// One time origin per file: streams that start apart keep their offset, a
// subtitle that starts first does not move the origin, and seeks count from
// it and land on the key frame at or before the time.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/time_origin.h"
#include "support/dvd_subtitles.h"
#include "support/case_name.h"
#include "support/test_paths.h"

namespace {

const int64_t kSecond = 10000000;
const int64_t kPicture = kSecond / 25;

std::string makeFile(const std::string& name, const std::string& args) {
  std::string path = ZeTestOutputPath(name);
  int status = 0;
  std::string out =
      ZeRunCommand("ffmpeg -nostdin -v error -y " + args + " '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

std::unique_ptr<CZeDecoder> open(const std::string& path) {
  ZeInitialiduVizezIru();
  auto d = std::make_unique<CZeDecoder>(ZeUtf8ToUtf16(path).c_str());
  EXPECT_EQ(d->getLastError(), 0u) << path;
  return d;
}

int64_t firstVideo(CZeDecoder& d) {
  CZeVideoFrame* f = d.GetNextVideoFrame();
  if (!f) return -1;
  int64_t t = f->GetTimestamp();
  f->SignalSemaSucceed();
  return t;
}

int64_t firstAudio(CZeDecoder& d) {
  CZeAudioFrame* f = d.GetNextAudioFrame();
  if (!f) return -1;
  int64_t t = f->GetTimestamp();
  f->SignalSemaSucceed();
  return t;
}

TEST(ZeTimeOrigin, EarliestKnownStartOfVideoAndAudio) {
  AVStream video{}, audio{}, subtitle{};
  video.time_base = {1, 90000};
  audio.time_base = {1, 48000};
  subtitle.time_base = {1, 1000};
  video.start_time = 135000;  // 1.5 s
  audio.start_time = 48000;   // 1.0 s
  subtitle.start_time = 200;  // 0.2 s, earlier but not counted
  EXPECT_EQ(ZeTimeOrigin(&video, &audio, &subtitle), kSecond);
  audio.start_time = AV_NOPTS_VALUE;
  EXPECT_EQ(ZeTimeOrigin(&video, &audio, &subtitle), 15 * kSecond / 10);
  EXPECT_EQ(ZeTimeOrigin(nullptr, nullptr, &subtitle), 2 * kSecond / 10);
  EXPECT_EQ(ZeTimeOrigin(nullptr, nullptr, nullptr), ZE_NOPTS_VALUE);
}

struct OffsetCase {
  const char* name;
  double videoDelay, audioDelay;
};

class ZeTimeOriginOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(ZeTimeOriginOffsets, ThreadedStreamsKeepTheirOffsetFromTheEarliest) {
  const OffsetCase& c = GetParam();
  std::string path = makeFile(
      std::string("origin_") + c.name + ".mkv",
      "-itsoffset " + std::to_string(c.videoDelay) +
          " -f lavfi -i testsrc=size=64x48:rate=25:duration=2 -itsoffset " +
          std::to_string(c.audioDelay) +
          " -f lavfi -i sine=sample_rate=48000:duration=2 -c:v mpeg4 -c:a pcm_s16le");
  auto d = open(path);
  ASSERT_TRUE(d->StartDecoder());
  double earliest = std::min(c.videoDelay, c.audioDelay);
  EXPECT_NEAR(firstVideo(*d), (c.videoDelay - earliest) * kSecond, kSecond / 1000);
  EXPECT_NEAR(firstAudio(*d), (c.audioDelay - earliest) * kSecond, kSecond / 1000);
}

INSTANTIATE_TEST_SUITE_P(Starts, ZeTimeOriginOffsets,
                         ::testing::Values(OffsetCase{"audio_late", 0, 1.5},
                                           OffsetCase{"video_late", 1.6, 0},
                                           OffsetCase{"both_late", 2.0, 2.5}),
                         ZeNameOfCase());

TEST(ZeTimeOriginSubtitles, ThreadedEarlySubtitleKeepsItsOffsetAndMovesNothing) {
  std::string srt = ZeTestOutputPath("origin_early.srt");
  std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:00,600\nearly\n\n"
                        "2\n00:00:03,000 --> 00:00:03,500\nlater\n\n";
  std::string path = makeFile("origin_early_subtitle.mkv",
                              "-itsoffset 1 -f lavfi -i testsrc=size=64x48:rate=25:duration=3 "
                              "-itsoffset 1 -f lavfi -i sine=sample_rate=48000:duration=3 -i '" +
                                  srt + "' -map 0 -map 1 -map 2 -c:v mpeg4 -c:a pcm_s16le -c:s srt");
  auto d = open(path);
  ASSERT_TRUE(d->SetSubtitleStreamIndex(0));
  ASSERT_TRUE(d->StartDecoder());
  EXPECT_NEAR(firstVideo(*d), 0, kSecond / 1000);
  EXPECT_NEAR(firstAudio(*d), 0, kSecond / 1000);
  // The subtitle at 3 s of the file comes 2 s after the pictures' start.
  int64_t later = -1;
  for (int tries = 0; tries < 400 && later < 0; ++tries) {
    CZeSubtitleFrame* s = d->GetNextSubtitleFrame();
    if (!s) {
      if (CZeVideoFrame* v = d->GetNextVideoFrame()) v->SignalSemaSucceed();
      if (CZeAudioFrame* a = d->GetNextAudioFrame()) a->SignalSemaSucceed();
      continue;
    }
    if (s->GetDisplayStartTime() > 0) later = s->GetDisplayStartTime();
    s->SignalSemaSucceed();
  }
  EXPECT_NEAR(later, 2 * kSecond, kSecond / 100);
}

// The first subtitle shown at this file time, in decoded time; -1 for none.
int64_t firstSubtitleStart(CZeDecoder& d) {
  for (int tries = 0; tries < 400; ++tries) {
    if (CZeSubtitleFrame* s = d.GetNextSubtitleFrame()) {
      int64_t start = s->GetDisplayStartTime();
      s->SignalSemaSucceed();
      return start;
    }
    if (CZeVideoFrame* v = d.GetNextVideoFrame()) v->SignalSemaSucceed();
  }
  return -1;
}

// DVD subtitles whose first cue comes a second after the pictures start are
// shown a second in, in a Matroska file and in a DVD program stream.
TEST(ZeTimeOriginSubtitles, ThreadedDvdSubtitlesStartAtTheirCue) {
  std::string base = ZeTestOutputPath("origin_dvdsub");
  ASSERT_TRUE(ZeWriteVobSub(base, {{1.0, 2.0}, {3.0, 4.0}}));
  for (const char* name : {"origin_dvdsub.mkv", "origin_dvdsub.vob"}) {
    std::string path = makeFile(name, "-f lavfi -i testsrc=size=720x480:rate=25:duration=5 -i '" +
                                          base + ".idx' -map 0:v -map 1:s -c:v mpeg2video -c:s copy");
    auto d = open(path);
    ASSERT_TRUE(d->SetSubtitleStreamIndex(0)) << name;
    ASSERT_TRUE(d->StartDecoder());
    EXPECT_NEAR(firstSubtitleStart(*d), kSecond, kSecond / 50) << name;
  }
}

struct SeekCase {
  const char* name;
  const char* args;  // the file, 12 s long
  int64_t to;
  int64_t firstPicture;
  int64_t tolerance;
};

class ZeTimeOriginSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(ZeTimeOriginSeek, ThreadedSeekCountsFromTheOriginAndLandsOnAKeyFrame) {
  const SeekCase& c = GetParam();
  std::string path = makeFile(std::string("origin_seek_") + c.name, c.args);
  auto d = open(path);
  ASSERT_TRUE(d->StartDecoder());
  ASSERT_TRUE(d->SeekMediaFile(c.to));
  EXPECT_NEAR(firstVideo(*d), c.firstPicture, c.tolerance) << "after a seek to " << c.to;
}

// Key frames every 5 s; the index lets the demuxer land on the one at or
// before the time, inside the last group of pictures too.
const char kMp4Gop5[] = "-f lavfi -i testsrc=size=64x48:rate=25:duration=12 -c:v libx264 -g 125 "
                        "-keyint_min 125 -sc_threshold 0";
// A transport stream's clock starts at 1.4 s, and it has no index: the
// demuxer lands at the time and pictures start at the next key frame (one a
// second here), or a picture or two after it: far from the 1.4 s a seek that
// ignored the origin would be off by.
const char kTsGop1[] = "-f lavfi -i testsrc=size=64x48:rate=25:duration=12 -c:v mpeg2video -g 25 "
                       "-f mpegts";

INSTANTIATE_TEST_SUITE_P(
    Files, ZeTimeOriginSeek,
    ::testing::Values(SeekCase{"mid.mp4", kMp4Gop5, 7 * kSecond, 5 * kSecond, kPicture},
                      SeekCase{"last.mp4", kMp4Gop5, 11 * kSecond, 10 * kSecond, kPicture},
                      SeekCase{"mid.ts", kTsGop1, 75 * kSecond / 10, 81 * kSecond / 10, 3 * kPicture}),
    [](const ::testing::TestParamInfo<SeekCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n) if (ch == '.') ch = '_';
      return n;
    });

}  // namespace

// Seeking while the threads decode, at the end, and out of range; stopping
// decoders whose threads are blocked; many decoders at once.
#include <gtest/gtest.h>

#include <stdio.h>

#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
#include "support/log_capture.h"
#include "support/case_name.h"
#include "support/test_paths.h"

namespace {

const int64_t kSecond = 10000000;
// decoding_gop.mkv: 25 frames a second in GOPs of 12.
const int64_t kGop = 12 * kSecond / 25;

std::unique_ptr<CZeDecoder> OpenDecoder(const std::string& fixture) {
  ZeInitialiduVizezIru();
  return std::make_unique<CZeDecoder>(ZeUtf8ToUtf16(ZeTestDataPath(fixture)).c_str());
}

int64_t NextVideoTimestamp(CZeDecoder& decoder) {
  CZeVideoFrame* frame = decoder.GetNextVideoFrame();
  if (!frame) return -1;
  int64_t t = frame->GetTimestamp();
  frame->SignalSemaSucceed();
  return t;
}

int64_t NextAudioTimestamp(CZeDecoder& decoder) {
  CZeAudioFrame* frame = decoder.GetNextAudioFrame();
  if (!frame) return -1;
  int64_t t = frame->GetTimestamp();
  frame->SignalSemaSucceed();
  return t;
}

// Returns true when call finished within the limit: a hang fails the test
// instead of stalling the suite.
template <class TCall>
bool FinishesWithin(std::chrono::seconds limit, TCall call) {
  auto done = std::async(std::launch::async, call);
  return done.wait_for(limit) == std::future_status::ready;
}

class DecodingThreadedSeek : public ::testing::TestWithParam<int64_t> {};

TEST_P(DecodingThreadedSeek, FirstFramesAfterASeekLieWithinAGopOfT) {
  auto decoder = OpenDecoder("decoding_gop.mkv");
  ASSERT_TRUE(decoder->StartDecoder());
  // Frames from before the seek are waiting when it comes.
  ZePullEverything(*decoder, 5);
  int64_t t = GetParam();
  ASSERT_TRUE(decoder->SeekMediaFile(t));
  int64_t video = NextVideoTimestamp(*decoder);
  int64_t audio = NextAudioTimestamp(*decoder);
  EXPECT_NEAR(video, t, kGop);
  EXPECT_NEAR(audio, t, kGop);
  // And decoding goes on in order from there.
  ZeDecodedTotals rest = ZePullEverything(*decoder);
  ASSERT_FALSE(rest.videoTimestamps.empty());
  EXPECT_GT(rest.videoTimestamps.front(), video);
  EXPECT_TRUE(ZeNonDecreasing(rest.videoTimestamps));
  EXPECT_TRUE(ZeNonDecreasing(rest.audioTimestamps));
}

INSTANTIATE_TEST_SUITE_P(Times, DecodingThreadedSeek,
                         ::testing::Values(kSecond, 25 * kSecond / 10, 0, 3 * kSecond),
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                           return "at_" + std::to_string(info.param * 1000 / kSecond) + "ms";
                         });

TEST(DecodingThreaded, SeekAfterTheEndWakesTheThreads) {
  auto decoder = OpenDecoder("decoding_gop.mkv");
  ASSERT_TRUE(decoder->StartDecoder());
  ZePullEverything(*decoder);
  ASSERT_EQ(decoder->GetNextVideoFrame(), nullptr);
  ASSERT_TRUE(decoder->SeekMediaFile(2 * kSecond));
  EXPECT_NEAR(NextVideoTimestamp(*decoder), 2 * kSecond, kGop);
  EXPECT_NEAR(NextAudioTimestamp(*decoder), 2 * kSecond, kGop);
  ZeDecodedTotals rest = ZePullEverything(*decoder);
  // Two seconds are left after the frames just taken.
  EXPECT_NEAR(rest.videoFrames, 50, 13);
}

TEST(DecodingThreaded, SeeksOutOfRangeAndInBurstsNeverStall) {
  auto decoder = OpenDecoder("decoding_gop.mkv");
  ASSERT_TRUE(decoder->StartDecoder());
  bool finished = FinishesWithin(std::chrono::seconds(20), [&] {
    decoder->SeekMediaFile(100 * kSecond);  // past the end
    ZePullEverything(*decoder);
    decoder->SeekMediaFile(-5 * kSecond);  // before the start
    ZePullEverything(*decoder, 3);
    for (int i = 0; i < 40; ++i) decoder->SeekMediaFile((i % 4) * kSecond);
    ZePullEverything(*decoder);
  });
  ASSERT_TRUE(finished);
  // After all that the file still decodes from a seek.
  ASSERT_TRUE(decoder->SeekMediaFile(kSecond));
  EXPECT_NEAR(NextVideoTimestamp(*decoder), kSecond, kGop);
}

TEST(DecodingThreaded, DestroyingWithThreadsBlockedOnFullQueuesReturns) {
  auto decoder = OpenDecoder("demo-sample.mkv");
  ASSERT_TRUE(decoder->SetSubtitleStreamIndex(0));
  ASSERT_TRUE(decoder->StartDecoder());
  // The host keeps every video frame it takes: the video thread runs out of
  // slots; the audio thread fills its queue, nobody takes subtitles.
  std::vector<CZeVideoFrame*> held;
  for (CZeVideoFrame* f = decoder->GetNextVideoFrame(); f && held.size() < 16;
       f = held.size() < 16 ? decoder->GetNextVideoFrame() : nullptr)
    held.push_back(f);
  EXPECT_EQ(held.size(), 16u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CZeDecoder* raw = decoder.release();
  EXPECT_TRUE(FinishesWithin(std::chrono::seconds(10), [raw] { delete raw; }));
}

// A cue a second for 30 s beside a picture track, in clusters of a second
// each, so that a seek lands within a second of its time.
std::string SubtitleEverySecondClip() {
  std::string srt = ZeTestOutputPath("seek_cues.srt");
  FILE* f = fopen(srt.c_str(), "w");
  if (!f) return "";
  for (int i = 0; i < 30; ++i)
    fprintf(f, "%d\n00:00:%02d,000 --> 00:00:%02d,500\nCue %d\n\n", i + 1, i, i, i);
  fclose(f);
  std::string clip = ZeTestOutputPath("seek_cues.mkv");
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i color=black:s=64x48:r=5:d=30 -i '" + srt +
                   "' -map 0:v -map 1:s -c:v mpeg4 -g 5 -c:s srt -cluster_time_limit 1000 '" + clip + "'",
               &status);
  return status == 0 ? clip : "";
}

int64_t NextSubtitleTime(CZeDecoder& decoder) {
  CZeSubtitleFrame* cue = decoder.WaitNextSubtitleFrame(5000);
  if (!cue) return -1;
  int64_t pts = cue->GetSubtitle()->pts;
  cue->SignalSemaSucceed();
  return pts;
}

// The subtitle thread decodes cues ahead until its ring is full; a seek
// drops them, so the next cue the host takes is one at the new position.
TEST(DecodingThreaded, SeekDropsTheSubtitlesDecodedBeforeIt) {
  const int64_t second = AV_TIME_BASE;  // a subtitle's pts counts in FFmpeg's unit
  std::string clip = SubtitleEverySecondClip();
  ASSERT_FALSE(clip.empty());
  ZeInitialiduVizezIru();
  CZeStartedDecoder decoder(clip);
  decoder.SetVideoStreamIndex(-1);
  decoder.SetAudioStreamIndex(-1);
  ASSERT_TRUE(decoder.SetSubtitleStreamIndex(0));
  ASSERT_TRUE(decoder.StartDecoder());
  ASSERT_EQ(NextSubtitleTime(decoder), 0);
  // Time for the thread to fill its ring and wait for a free slot.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(decoder.SeekMediaFile(20 * kSecond));
  int64_t first = NextSubtitleTime(decoder);
  EXPECT_GE(first, 19 * second) << "a cue from before the seek";
  EXPECT_LE(first, 20 * second);
  EXPECT_EQ(NextSubtitleTime(decoder), first + second);
}

TEST(DecodingThreaded, StartingTwiceAndGettingWithoutStreams) {
  auto audioOnly = OpenDecoder("decoder_two_audio.mka");
  ASSERT_TRUE(audioOnly->StartDecoder());
  ASSERT_TRUE(audioOnly->StartDecoder());
  EXPECT_EQ(audioOnly->GetNextVideoFrame(), nullptr);
  EXPECT_EQ(audioOnly->getThumbnailFrame(), nullptr);
  EXPECT_EQ(audioOnly->GetNextSubtitleFrame(), nullptr);
  ZeDecodedTotals totals = ZePullEverything(*audioOnly);
  long long expected =
      ZeProbeAudioSamples(ZeTestDataPath("decoder_two_audio.mka"), audioOnly->GetAudioStreamFileIndex());
  EXPECT_NEAR(totals.audioSamples, expected, totals.largestAudioFrame);
}

// Several decoders in parallel, each pulled by its own host thread that
// seeks at random moments and destroys its decoder while holding frames.
TEST(DecodingThreaded, ParallelDecodersSeekingAndDestroyedWhileBlocked) {
  const char* fixtures[] = {"decoding_gop.mkv", "decoder_mpeg2_ac3.mpg", "demo-sample.mkv",
                            "decoder_avs.mkv"};
  // The library starts once, before the hosts' threads.
  ZeInitialiduVizezIru();
  std::vector<std::thread> hosts;
  for (int h = 0; h < 4; ++h) {
    hosts.emplace_back([h, &fixtures] {
      std::mt19937 random(h);
      for (int round = 0; round < 3; ++round) {
        auto decoder = OpenDecoder(fixtures[(h + round) % 4]);
        decoder->SetSubtitleStreamIndex(0);
        decoder->StartDecoder();
        CZeVideoFrame* kept = nullptr;
        for (int i = 0; i < 60; ++i) {
          if (random() % 10 == 0) decoder->SeekMediaFile((random() % 40) * kSecond / 10);
          if (CZeVideoFrame* v = decoder->GetNextVideoFrame()) {
            if (!kept && random() % 20 == 0) kept = v;  // held until destruction
            else v->SignalSemaSucceed();
          }
          if (CZeAudioFrame* a = decoder->GetNextAudioFrame()) a->SignalSemaSucceed();
          if (CZeSubtitleFrame* s = decoder->GetNextSubtitleFrame()) s->SignalSemaSucceed();
          if (random() % 50 == 0) break;
        }
      }
    });
  }
  for (std::thread& host : hosts) host.join();
}

}  // namespace

// Decoders and muxers under load: seeks arriving at random moments while a
// host pulls frames, hosts that stop taking frames and then destroy their
// decoder, and many decoders and muxers working at once in one process.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "robustness/pipeline.h"
#include "support/case_name.h"

namespace {

constexpr long long kSecond = 10000000;  // decoder time units

std::unique_ptr<CZeDecoder> Open(const std::string& fixture) {
  std::u16string path = ZeWidePath(ZeTestDataPath(fixture));
  auto decoder = std::make_unique<CZeDecoder>(path.c_str());
  EXPECT_EQ(decoder->getLastError(), 0u) << fixture;
  return decoder;
}

// Takes one frame of each kind if one is ready and gives it back; false
// when nothing came.
bool PullOnce(CZeDecoder& decoder, long long& frames) {
  bool any = false;
  if (CZeVideoFrame* v = decoder.GetNextVideoFrame()) {
    v->SignalSemaSucceed();
    any = true;
  }
  if (CZeAudioFrame* a = decoder.GetNextAudioFrame()) {
    a->SignalSemaSucceed();
    any = true;
  }
  if (CZeSubtitleFrame* s = decoder.GetNextSubtitleFrame()) s->SignalSemaSucceed();
  if (any) ++frames;
  return any;
}

class SeekStormThreaded : public ::testing::TestWithParam<const char*> {};

// One host thread pulls frames without pause while another seeks hundreds
// of times at random moments, before the start and past the end included.
// Afterwards the decoder still delivers from a seek as if nothing happened.
TEST_P(SeekStormThreaded, HundredsOfSeeksWhileTheHostPulls) {
  auto decoder = Open(GetParam());
  long long length = decoder->GetFileLength();
  if (length <= 0) length = 3 * kSecond;
  ASSERT_TRUE(decoder->StartDecoder());
  ZeHangWatch watch;
  watch.Start(std::string("seek storm on ") + GetParam(), std::chrono::seconds(120));
  std::atomic<bool> storming{true};
  long long pulled = 0;
  std::thread host([&] {
    while (storming) {
      if (!PullOnce(*decoder, pulled)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::mt19937 random(1234);
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    long long t = static_cast<long long>(random() % static_cast<unsigned>(length / 1000 + 2 * kSecond / 1000)) * 1000 -
                  kSecond;
    decoder->SeekMediaFile(t);
  }
  storming = false;
  host.join();
  EXPECT_GT(pulled, 0);
  // Still whole: a seek to the start gives the first pictures again, and the
  // file decodes to its end.
  ASSERT_TRUE(decoder->SeekMediaFile(0));
  ZeDrainCounts rest = ZeDrainDecoder(*decoder);
  if (decoder->VideoStreamValidate()) {
    EXPECT_GT(rest.pictures, 0);
  }
  if (decoder->AudioStreamValidate()) {
    EXPECT_GT(rest.audioFrames, 0);
  }
  watch.Stop();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SeekStormThreaded,
                         ::testing::Values("decoding_gop.mkv", "decoder_mpeg2_ac3.mpg", "converter_rate_25.mp4",
                                           "demo-sample.mkv"),
                         ZeNameOfText());

// How a host stops taking frames before it destroys the decoder.
enum ZeStoppingHost { kNeverPulls, kKeepsEveryFrame, kKeepsSomeGivesBackOthers };

class HostStopsTakingFramesThreaded : public ::testing::TestWithParam<ZeStoppingHost> {};

std::string HostName(const ::testing::TestParamInfo<ZeStoppingHost>& info) {
  switch (info.param) {
    case kNeverPulls: return "never_pulls";
    case kKeepsEveryFrame: return "keeps_every_frame";
    case kKeepsSomeGivesBackOthers: return "keeps_some_gives_back_others";
  }
  return "unknown";
}

// The decoding threads are left blocked on full queues, or on frames the
// host never gives back; destroying the decoder must still stop them.
TEST_P(HostStopsTakingFramesThreaded, ThenDestroysTheDecoder) {
  ZeHangWatch watch;
  watch.Start("destroying a decoder the host stopped pulling", std::chrono::seconds(60));
  auto decoder = Open("demo-sample.mkv");
  ASSERT_TRUE(decoder->SetSubtitleStreamIndex(0));
  ASSERT_TRUE(decoder->StartDecoder());
  std::vector<CZeVideoFrame*> keptVideo;
  std::vector<CZeAudioFrame*> keptAudio;
  if (GetParam() != kNeverPulls) {
    // A host that keeps every frame stops asking well before it holds the
    // whole queue: asking then would wait for ever, by its own doing.
    const int rounds = GetParam() == kKeepsEveryFrame ? 8 : 40;
    for (int i = 0; i < rounds; ++i) {
      CZeVideoFrame* v = decoder->GetNextVideoFrame();
      CZeAudioFrame* a = decoder->GetNextAudioFrame();
      bool keep = GetParam() == kKeepsEveryFrame || i % 3 == 0;
      if (v) {
        if (keep) keptVideo.push_back(v);
        else v->SignalSemaSucceed();
      }
      if (a) {
        if (keep) keptAudio.push_back(a);
        else a->SignalSemaSucceed();
      }
      if (!v && !a) break;
    }
    EXPECT_FALSE(keptVideo.empty() && keptAudio.empty());
  }
  // Let the threads run into whatever they block on.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  decoder.reset();  // the kept frames die with it
  watch.Stop();
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostStopsTakingFramesThreaded,
                         ::testing::Values(kNeverPulls, kKeepsEveryFrame, kKeepsSomeGivesBackOthers),
                         HostName);

// Eight decoders and four muxers at once: four conversions (each a decoder
// and a muxer) beside four decoders read to their end. Every one gives what
// it gives alone.
TEST(LoadThreaded, EightDecodersAndFourMuxersAtOnce) {
  const char* decodeOnly[] = {"decoding_gop.mkv", "decoder_mpeg2_ac3.mpg", "demo-sample.mkv", "decoder_avs.mkv"};
  const char* converted[] = {"converter_rate_25.mp4", "decoder_mpeg2_ac3.mpg", "frames_testsrc_176x144.mkv",
                             "decoding_gop.mkv"};
  // What each gives when it runs alone.
  std::vector<ZeDrainCounts> alone;
  for (const char* fixture : decodeOnly) {
    auto decoder = Open(fixture);
    decoder->StartDecoder();
    alone.push_back(ZeDrainDecoder(*decoder));
  }
  std::vector<ZePipelineResult> aloneConverted;
  for (int i = 0; i < 4; ++i)
    aloneConverted.push_back(ZeConvertInProcess(ZeTestDataPath(converted[i]),
                                                ZeTestOutputPath("load-alone-" + std::to_string(i) + ".mpg")));

  ZeHangWatch watch;
  watch.Start("eight decoders and four muxers", std::chrono::seconds(300));
  std::vector<ZeDrainCounts> together(4);
  std::vector<ZePipelineResult> convertedTogether(4);
  std::vector<std::string> outputs;
  for (int i = 0; i < 4; ++i) outputs.push_back(ZeTestOutputPath("load-" + std::to_string(i) + ".mpg"));
  std::vector<std::thread> hosts;
  for (int i = 0; i < 4; ++i) {
    hosts.emplace_back([&, i] {
      std::u16string path = ZeWidePath(ZeTestDataPath(decodeOnly[i]));
      CZeDecoder decoder(path.c_str());
      decoder.StartDecoder();
      together[i] = ZeDrainDecoder(decoder);
    });
    hosts.emplace_back([&, i] {
      convertedTogether[i] = ZeConvertInProcess(ZeTestDataPath(converted[i]), outputs[i]);
    });
  }
  for (std::thread& host : hosts) host.join();
  watch.Stop();

  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(decodeOnly[i]);
    EXPECT_EQ(together[i].pictures, alone[i].pictures);
    EXPECT_EQ(together[i].audioFrames, alone[i].audioFrames);
  }
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(converted[i]);
    ASSERT_TRUE(convertedTogether[i].opened);
    EXPECT_TRUE(convertedTogether[i].finished);
    EXPECT_EQ(convertedTogether[i].pictures, aloneConverted[i].pictures);
    EXPECT_GT(convertedTogether[i].pictures, 0);
    // An independent reader finds every picture the muxer took.
    EXPECT_EQ(ZeCountVideoFrames(outputs[i]), convertedTogether[i].pictures);
  }
}

}  // namespace

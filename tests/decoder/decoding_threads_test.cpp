// Decoding whole files through the decoding threads, as the converter does.
#include <gtest/gtest.h>

#include <memory>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
#include "support/log_capture.h"
#include "support/case_name.h"
#include "support/test_paths.h"

namespace {

// Decodes each fixture from start to end through the started decoder and compares the totals with
// what ffprobe counts for the same streams. OpenDecoder initialises the library before it
// constructs a decoder, ZePullEverything drains video and audio in turn, and the stream's file
// index tells ffprobe which stream to count.
std::unique_ptr<CZeDecoder> OpenDecoder(const std::string& path) {
  ZeInitialiduVizezIru();
  return std::make_unique<CZeDecoder>(ZeUtf8ToUtf16(path).c_str());
}

class DecodingThreadedWholeFile : public ::testing::TestWithParam<const char*> {};

TEST_P(DecodingThreadedWholeFile, DeliversWhatFFmpegDecodesInOrder) {
  std::string path = ZeTestDataPath(GetParam());
  auto decoder = OpenDecoder(path);
  ASSERT_EQ(decoder->getLastError(), 0u);
  ASSERT_TRUE(decoder->StartDecoder());
  ZeDecodedTotals totals = ZePullEverything(*decoder);

  // Fixtures may lack one kind of stream; its checks are then skipped, as there would be nothing
  // for ffprobe to count.
  if (decoder->VideoStreamValidate()) {
    int expected = ZeProbeVideoFrames(path, decoder->GetVideoStreamFileIndex());
    EXPECT_EQ(totals.videoFrames, expected);
    EXPECT_TRUE(ZeNonDecreasing(totals.videoTimestamps));
  }
  if (decoder->AudioStreamValidate()) {
    long long expected = ZeProbeAudioSamples(path, decoder->GetAudioStreamFileIndex());
    // Equality alone would also hold if both sides had counted no samples at all.
    EXPECT_GT(totals.audioSamples, 0);
    // Samples are counted per channel on both sides, so the channel count does not enter the
    // comparison.
    EXPECT_EQ(totals.audioSamples, expected);
    EXPECT_TRUE(ZeNonDecreasing(totals.audioTimestamps));
  }
  // Both getters stay at the end.
  EXPECT_EQ(decoder->GetNextVideoFrame(), nullptr);
  // ZePullEverything stopped at a null from each getter; asking again must give null once more,
  // neither blocking nor starting over.
  EXPECT_EQ(decoder->GetNextAudioFrame(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodingThreadedWholeFile,
                         ::testing::Values("decoder_mpeg2_ac3.mpg", "decoder_two_video.mkv",
                                           "decoder_h264_sar.mp4", "decoder_two_audio.mka",
                                           "decoder_dts.dts", "decoding_gop.mkv",
                                           "decoding_51back.flac", "decoding_untimed.m4v",
                                           "decoding_wide.mkv", "demo-sample.mkv",
                                           "codecs/mpeg2_ps.mpg", "decoding_10bit.mkv"),
                         ZeNameOfText());

}  // namespace

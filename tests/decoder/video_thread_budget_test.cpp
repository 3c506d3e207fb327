// Huge pictures: the video decoder's frame threads are bounded by what
// their pictures take together, and such files still decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoder_inspector.h"
#include "decoder/decoding_support.h"
#include "decoder/video_thread_budget.h"
#include "support/test_paths.h"

namespace {

const long long kMiB = 1LL << 20;

TEST(VideoThreadBudget, PictureBytesFollowTheFormat) {
  struct Case {
    int width, height;
    AVPixelFormat format;
    long long bytes;
  };
  const Case cases[] = {
      {16000, 16000, AV_PIX_FMT_YUV420P, 384000000LL},
      {8192, 4320, AV_PIX_FMT_YUV420P, 53084160LL},
      {1920, 1080, AV_PIX_FMT_YUV444P10LE, 12441600LL},
      {1920, 1080, AV_PIX_FMT_BGRA, 8294400LL},
      // Not known before the first picture: counted generously.
      {16000, 16000, AV_PIX_FMT_NONE, 1024000000LL},
      // Past what FFmpeg's size helper takes.
      {46341, 46341, AV_PIX_FMT_RGBA64LE, 46341LL * 46341 * 4},
      {0, 1080, AV_PIX_FMT_YUV420P, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZeDecodedPictureBytes(c.width, c.height, c.format), c.bytes)
        << c.width << "x" << c.height << " " << c.format;
}

TEST(VideoThreadBudget, HugePicturesGetFewerThreads) {
  const int automatic = ZeAutomaticVideoThreads();
  struct Case {
    int width, height;
    AVPixelFormat format;
    int fittingThreads;  // what 1 GiB of pictures, two a thread, allows
  };
  const Case cases[] = {
      {16000, 16000, AV_PIX_FMT_YUV420P, 1},
      {16000, 16000, AV_PIX_FMT_NONE, 1},
      {65535, 65535, AV_PIX_FMT_YUV420P, 1},
      {8192, 4320, AV_PIX_FMT_YUV420P, 10},
      {7680, 4320, AV_PIX_FMT_YUV444P16LE, 2},
      {3840, 2160, AV_PIX_FMT_YUV420P, 43},
      {1920, 1080, AV_PIX_FMT_YUV420P, 172},
  };
  for (const Case& c : cases) {
    int expected = c.fittingThreads < automatic ? c.fittingThreads : 0;
    EXPECT_EQ(ZeVideoDecodingThreads(c.width, c.height, c.format), expected)
        << c.width << "x" << c.height << " " << c.format << ", automatic " << automatic;
  }
  // Sizes the container does not give leave the choice to FFmpeg.
  EXPECT_EQ(ZeVideoDecodingThreads(0, 0, AV_PIX_FMT_YUV420P), 0);
}

// Three frames of one colour at a huge size, made by the ffmpeg CLI with a
// codec FFmpeg decodes with frame threads; the encoder is kept to one
// thread and no look-ahead, which holds it to about 3 GB at 16000x16000.
std::string hugeClip(int width, int height) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string path = ZeTestOutputPath("thread_budget_" + size + ".mkv");
  int status = 0;
  std::string output = ZeRunCommand(
      "ffmpeg -nostdin -v error -y -f lavfi -i color=c=blue:s=" + size +
          ":r=25:d=0.12 -c:v libx264 -preset ultrafast -tune zerolatency -threads 1 "
          "-x264-params keyint=1 -pix_fmt yuv420p '" + path + "' 2>&1",
      &status);
  EXPECT_EQ(status, 0) << output;
  return path;
}

struct ZeHugeClip {
  int width, height;
  int fittingThreads;
};

class VideoThreadBudgetOnFile : public ::testing::TestWithParam<ZeHugeClip> {};

TEST_P(VideoThreadBudgetOnFile, DecodesWithTheThreadsThatFit) {
  const int width = GetParam().width, height = GetParam().height;
  std::string path = hugeClip(width, height);
  ZeInitialiduVizezIru();
  auto decoder = std::make_unique<CZeDecoder>(ZeUtf8ToUtf16(path).c_str());
  ASSERT_EQ(decoder->getLastError(), 0u);
  ASSERT_TRUE(decoder->VideoStreamValidate());

  AVCodecContext* c = CZeDecoderInspector::state(*decoder).chosenContext(ZE_STREAM_KIND_VIDEO);
  ASSERT_NE(c, nullptr);
  // FFmpeg writes back the count it runs.
  const int threads = c->thread_count;
  const long long picture = ZeDecodedPictureBytes(width, height, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(threads, std::min(GetParam().fittingThreads, ZeAutomaticVideoThreads()));
  // One thread is the least there is, whatever its pictures take.
  if (threads > 1) {
    EXPECT_LE(threads * picture * kZePicturesPerFrameThread, kZeFrameThreadPictureBudget)
        << threads << " threads of " << picture / kMiB << " MiB pictures";
  }

  ASSERT_TRUE(decoder->StartDecoder());
  ZeDecodedTotals totals = ZePullEverything(*decoder);
  EXPECT_EQ(totals.videoFrames, 3);
  // Frames hold pictures of a bounded size, fitted to the same shape.
  for (int w : totals.videoWidths) EXPECT_EQ(w, std::min(width, ZE_MAX_FRAME_SIZE));
}

INSTANTIATE_TEST_SUITE_P(Sizes, VideoThreadBudgetOnFile,
                         ::testing::Values(ZeHugeClip{8192, 4320, 10}, ZeHugeClip{16000, 16000, 1}),
                         [](const ::testing::TestParamInfo<ZeHugeClip>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace

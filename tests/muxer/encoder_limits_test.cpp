// Values an encoder cannot take are refused before anything is created,
// with a message naming the value; values at the edges of the ranges, and
// rates too low for the pictures, still make files an independent reader
// decodes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "muxer_test_helpers.h"
#include "support/log_capture.h"
#include "support/case_name.h"

namespace {

// With video false, v is ignored and the profile gets no video stream; the audio in a is always
// used. The message is expected once, as an error.
struct ZeRefusedCase {
  const char* name;
  ZeMuxerID muxer;
  bool video;  // the profile has the video stream below
  ZeTestVideo v;
  ZeTestAudio a;
  const char* message;
};

// num/den is the duration of a frame in seconds, so the default 1/25 means 25 frames per second,
// and a den of 0 gives no valid duration.
ZeTestVideo videoOf(ZeCodecID codec, int width, int height, int bitrate, int num = 1, int den = 25) {
  ZeTestVideo v;
  v.codec = codec;
  v.width = width;
  v.height = height;
  v.bitrate = bitrate;
  v.num = num;
  v.den = den;
  return v;
}

// A bitrate of 0 is within the audio range, unlike the video range, which starts at 1; the PCM
// rows rely on this.
ZeTestAudio audioOf(ZeCodecID codec, int rate, int channels, int bitrate) {
  ZeTestAudio a;
  a.codec = codec;
  a.rate = rate;
  a.channels = channels;
  a.bitrate = bitrate;
  return a;
}

// These values are all in range, so a row that uses them can be refused only for its video. The
// definition must stay above the tables: objects in one source file are initialized in order, and
// the tables copy this one.
const ZeTestAudio kMp2 = audioOf(ZE_CODEC_MP2, 32000, 2, 128000);

// Each of these aborted the process inside FFmpeg, or wrote a file no
// reader opens, before the values were checked.
const ZeRefusedCase kRefused[] = {
    {"mpeg2_bitrate_0", ZE_MUXER_MPG, true, videoOf(ZE_CODEC_MPEG2VIDEO, 176, 144, 0), kMp2,
     "video bitrate 0 is out of range (1 to 80000000 bit/s)"},
    {"mpeg4_bitrate_0", ZE_MUXER_MP4, true, videoOf(ZE_CODEC_MPEG4, 176, 144, 0), kMp2,
     "video bitrate 0 is out of range (1 to 1000000000 bit/s)"},
    {"dpg_bitrate_0", ZE_MUXER_DPG, true, videoOf(ZE_CODEC_MPEG1VIDEO, 256, 192, 0), kMp2,
     "video bitrate 0 is out of range (1 to 80000000 bit/s)"},
    {"mpeg2_bitrate_huge", ZE_MUXER_VOB, true, videoOf(ZE_CODEC_MPEG2VIDEO, 720, 576, 100000000),
     kMp2, "video bitrate 100000000 is out of range (1 to 80000000 bit/s)"},
    {"mpeg4_bitrate_negative", ZE_MUXER_AVI, true, videoOf(ZE_CODEC_MPEG4, 176, 144, -5), kMp2,
     "video bitrate -5 is out of range (1 to 1000000000 bit/s)"},
    {"h264_8x8", ZE_MUXER_MP4, true, videoOf(ZE_CODEC_H264, 8, 8, 800000), kMp2,
     "video width 8 is out of range (16 to 16384 pixels)"},
    {"mpeg4_height_huge", ZE_MUXER_MKV, true, videoOf(ZE_CODEC_MPEG4, 176, 40000, 800000), kMp2,
     "video height 40000 is out of range (16 to 16384 pixels)"},
    {"no_frame_rate", ZE_MUXER_MKV, true, videoOf(ZE_CODEC_MPEG4, 176, 144, 800000, 1, 0), kMp2,
     "video frame duration 1/0 s is out of range (1/1000 to 10 s)"},
    {"million_fps", ZE_MUXER_MKV, true, videoOf(ZE_CODEC_MPEG4, 176, 144, 800000, 1, 1000000),
     kMp2, "video frame duration 1/1000000 s is out of range (1/1000 to 10 s)"},
    {"wav_2147483647_hz", ZE_MUXER_WAV, false, {}, audioOf(ZE_CODEC_PCM_S16LE, 2147483647, 2, 0),
     "audio sample rate 2147483647 is out of range (1000 to 384000 Hz)"},
    {"nine_channels", ZE_MUXER_MKA, false, {}, audioOf(ZE_CODEC_AC3, 48000, 9, 192000),
     "audio channel count 9 is out of range (1 to 8)"},
    {"audio_bitrate_negative", ZE_MUXER_MP2, false, {}, audioOf(ZE_CODEC_MP2, 48000, 2, -1),
     "audio bitrate -1 is out of range (0 to 100000000 bit/s)"},
    {"dpg_audio_rate_0", ZE_MUXER_DPG, true, videoOf(ZE_CODEC_MPEG1VIDEO, 256, 192, 256000),
     audioOf(ZE_CODEC_MP2, 0, 2, 128000), "audio sample rate 0 is out of range (1000 to 384000 Hz)"},
};

// GoogleTest finds this overload through the namespace of the type, so it must stay in the same
// one. Without it a failing case would be printed as raw bytes.
void PrintTo(const ZeRefusedCase& c, std::ostream* os) { *os << c.name; }

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// m_log is constructed with the fixture, before SetUp and the test body, so it is already in place
// when the muxer is created.
class ZeEncoderLimits : public ::testing::TestWithParam<ZeRefusedCase> {
protected:
  void SetUp() override { ZeInitialiduVizezIru(); }
  ZeLogCapture m_log;
};

TEST_P(ZeEncoderLimits, RefusesWithTheValueNamedAndLeavesNoFile) {
  const ZeRefusedCase& c = GetParam();
  auto profile = ZeMakeProfile(c.muxer, c.video ? &c.v : nullptr, &c.a);
  std::string path = ZeTestOutputPath(std::string("limits_") + c.name +
                                      ZeUtf16ToUtf8(profile->getMuxerExtension()));
  // A file left by an earlier run would otherwise look like one this muxer failed to remove.
  unlink(path.c_str());
  {
    CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
    // The refusal must be visible right after construction, before a frame is written, and
    // finishing must not turn it into a success.
    EXPECT_FALSE(muxer.isMuxerOK());
    EXPECT_FALSE(muxer.finishMuxer());
  }
  // Exactly one match is wanted: a message logged twice fails the test as well as a missing one.
  EXPECT_EQ(m_log.Count(c.message, ZE_LOG_ERROR), 1) << c.message;
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(exists(path + ".dpgv"));
  EXPECT_FALSE(exists(path + ".dpga"));
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, ZeEncoderLimits, ::testing::ValuesIn(kRefused),
                         ZeNameOfCase());

// As in ZeRefusedCase, v counts only when video is true. The stream field is a selector such as
// v:0, the first video stream, or a:0, the first audio stream.
struct ZeEdgeCase {
  const char* name;
  ZeMuxerID muxer;
  bool video;
  ZeTestVideo v;
  ZeTestAudio a;
  const char* stream;  // what ffprobe must find
};

// MPEG-1/2 pictures larger than the rate buffer aborted the process inside
// FFmpeg (its buffer-delay assertion) at rates like these.
const ZeEdgeCase kEdges[] = {
    {"mpeg2_1080_400k", ZE_MUXER_MPG, true, videoOf(ZE_CODEC_MPEG2VIDEO, 1920, 1080, 400000),
     kMp2, "v:0"},
    {"mpeg1_1000_bits", ZE_MUXER_MPG, true, videoOf(ZE_CODEC_MPEG1VIDEO, 176, 144, 1000), kMp2,
     "v:0"},
    {"dpg_1000_bits", ZE_MUXER_DPG, true, videoOf(ZE_CODEC_MPEG1VIDEO, 256, 192, 1000), kMp2, "v:0"},
    {"mpeg4_16x16", ZE_MUXER_MP4, true, videoOf(ZE_CODEC_MPEG4, 16, 16, 1), kMp2, "v:0"},
    {"wav_384000_hz", ZE_MUXER_WAV, false, {}, audioOf(ZE_CODEC_PCM_S16LE, 384000, 8, 0), "a:0"},
};

void PrintTo(const ZeEdgeCase& c, std::ostream* os) { *os << c.name; }

class ZeEncoderLimitEdges : public ::testing::TestWithParam<ZeEdgeCase> {
protected:
  void SetUp() override { ZeInitialiduVizezIru(); }
};

// The rates leave almost nothing per picture: 400000 bit/s at 25 fps is 16000 bits, or 2000 bytes,
// for a 1920x1080 picture, and 1000 bit/s is 40 bits, or 5 bytes. The encoder may overshoot such a
// rate, but the file must still be completed.
TEST_P(ZeEncoderLimitEdges, AreAcceptedAndDecode) {
  const ZeEdgeCase& c = GetParam();
  auto profile = ZeMakeProfile(c.muxer, c.video ? &c.v : nullptr, &c.a);
  std::string path = ZeTestOutputPath(std::string("edge_") + c.name +
                                      ZeUtf16ToUtf8(profile->getMuxerExtension()));
  unlink(path.c_str());
  {
    CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
    ASSERT_TRUE(muxer.isMuxerOK());
    // Ten frames at 25 fps last 0.4 s, the same as the audio. An audio-only case writes no frames,
    // so the picture size left in v does not matter.
    ZeWriteClip(muxer, c.video ? 10 : 0, c.v.width, c.v.height, c.a.rate, c.a.channels, 0.4);
    EXPECT_TRUE(muxer.finishMuxer());
  }
  // For DPG the test ends with the successful finish; its content is not decoded here.
  if (c.muxer == ZE_MUXER_DPG) return;  // its reader is the DPG tests' own
  EXPECT_FALSE(ZeProbe(path, c.stream, "codec_name").empty());
  if (c.video) {
    // All ten pictures must come back, so a rate that is too low may not be met by dropping
    // frames.
    EXPECT_EQ(ZeCountVideoFrames(path), 10);
  }
  else EXPECT_NEAR(ZeDecodedAudioSeconds(path), 0.4, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Edges, ZeEncoderLimitEdges, ::testing::ValuesIn(kEdges),
                         ZeNameOfCase());

// The container refuses the codec only when its header is written, after
// the file was created: the file goes again.
TEST(ZeMuxerRefusedHeader, RemovesTheFileItCreated) {
  ZeInitialiduVizezIru();
  ZeLogCapture log;
  ZeTestVideo v = videoOf(ZE_CODEC_WMV2, 176, 144, 800000);
  auto profile = ZeMakeProfile(ZE_MUXER_MP4, &v, nullptr);
  std::string path = ZeTestOutputPath("refused_header.mp4");
  unlink(path.c_str());
  {
    // finishMuxer is not called, so the file has to disappear through construction and destruction
    // alone.
    CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
    EXPECT_FALSE(muxer.isMuxerOK());
  }
  EXPECT_FALSE(exists(path));
}

}  // namespace

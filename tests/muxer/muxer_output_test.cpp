// Every container written from frames and read back by ffprobe/ffmpeg.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "core/legacy_ids.h"
#include "muxer_test_helpers.h"
#include "support/case_name.h"

namespace {

struct ZeOutputCase {
  ZeMuxerID muxer;
  const char* name;
  ZeCodecID video;  // ZE_CODEC_NONE: no video stream
  int width, height, num, den, videoBitrate;
  ZeCodecID audio;  // ZE_CODEC_NONE: no audio stream
  int rate, channels, audioBitrate;
  const char* videoCodecName;  // as ffprobe names it
  const char* audioCodecName;
};

// Which codecs each container gets. Sizes and rates are ones the codec and
// container accept (DV, H.263 and the disc formats allow only a few).
const ZeOutputCase kCases[] = {
    {ZE_MUXER_ASF, "asf", ZE_CODEC_WMV2, 176, 144, 1, 25, 400000, ZE_CODEC_WMAV2, 44100, 2, 128000, "wmv2", "wmav2"},
    {ZE_MUXER_AVI, "avi", ZE_CODEC_MPEG4, 176, 144, 1, 25, 400000, ZE_CODEC_MP3, 44100, 2, 128000, "mpeg4", "mp3"},
    {ZE_MUXER_DV, "dv", ZE_CODEC_DVVIDEO, 720, 576, 1, 25, 0, ZE_CODEC_PCM_S16LE, 48000, 2, 0, "dvvideo", "pcm_s16le"},
    {ZE_MUXER_FLV, "flv", ZE_CODEC_FLV, 176, 144, 1, 25, 400000, ZE_CODEC_MP3, 44100, 2, 128000, "flv1", "mp3"},
    {ZE_MUXER_NUT, "nut", ZE_CODEC_MPEG4, 176, 144, 1, 25, 400000, ZE_CODEC_MP2, 48000, 2, 128000, "mpeg4", "mp2"},
    {ZE_MUXER_M4V, "m4v", ZE_CODEC_MPEG4, 176, 144, 1, 25, 400000, ZE_CODEC_NONE, 0, 0, 0, "mpeg4", nullptr},
    {ZE_MUXER_MKV, "mkv", ZE_CODEC_H264, 176, 144, 1, 25, 400000, ZE_CODEC_AAC, 48000, 2, 128000, "h264", "aac"},
    {ZE_MUXER_MOV, "mov", ZE_CODEC_H264, 176, 144, 1001, 30000, 400000, ZE_CODEC_AAC, 44100, 2, 128000, "h264", "aac"},
    {ZE_MUXER_MP4, "mp4", ZE_CODEC_MPEG4, 176, 144, 1, 25, 400000, ZE_CODEC_AAC, 48000, 2, 128000, "mpeg4", "aac"},
    {ZE_MUXER_VCD, "vcd", ZE_CODEC_MPEG1VIDEO, 352, 240, 1001, 30000, 1150000, ZE_CODEC_MP2, 44100, 2, 224000, "mpeg1video", "mp2"},
    {ZE_MUXER_MPG, "mpg", ZE_CODEC_MPEG2VIDEO, 176, 144, 1, 25, 800000, ZE_CODEC_MP2, 48000, 2, 128000, "mpeg2video", "mp2"},
    {ZE_MUXER_DVD, "dvd", ZE_CODEC_MPEG2VIDEO, 720, 480, 1001, 30000, 4000000, ZE_CODEC_AC3, 48000, 2, 192000, "mpeg2video", "ac3"},
    {ZE_MUXER_VOB, "vob", ZE_CODEC_MPEG2VIDEO, 720, 576, 1, 25, 4000000, ZE_CODEC_MP2, 48000, 2, 192000, "mpeg2video", "mp2"},
    {ZE_MUXER_SVCD, "svcd", ZE_CODEC_MPEG2VIDEO, 480, 480, 1001, 30000, 2000000, ZE_CODEC_MP2, 44100, 2, 224000, "mpeg2video", "mp2"},
    {ZE_MUXER_TS, "ts", ZE_CODEC_MPEG2VIDEO, 176, 144, 1, 25, 800000, ZE_CODEC_MP2, 48000, 2, 128000, "mpeg2video", "mp2"},
    {ZE_MUXER_WMV, "wmv", ZE_CODEC_WMV1, 176, 144, 1, 25, 400000, ZE_CODEC_WMAV1, 44100, 2, 128000, "wmv1", "wmav1"},
    {ZE_MUXER_RM, "rm", ZE_CODEC_RV10, 176, 144, 1, 25, 400000, ZE_CODEC_AC3, 48000, 2, 192000, "rv10", "ac3"},
    {ZE_MUXER_SWF, "swf", ZE_CODEC_FLV, 176, 144, 1, 25, 400000, ZE_CODEC_MP3, 44100, 2, 128000, "flv1", "mp3"},
    {ZE_MUXER_WEBM, "webm", ZE_CODEC_VP8, 176, 144, 1, 25, 400000, ZE_CODEC_VORBIS, 48000, 2, 128000, "vp8", "vorbis"},
    {ZE_MUXER_3GP, "3gp", ZE_CODEC_H263, 176, 144, 1, 25, 200000, ZE_CODEC_AAC, 44100, 2, 64000, "h263", "aac"},
    {ZE_MUXER_3G2, "3g2", ZE_CODEC_H263, 176, 144, 1, 25, 200000, ZE_CODEC_AAC, 44100, 2, 64000, "h263", "aac"},
    {ZE_MUXER_DVD_SCALE, "dvdscale", ZE_CODEC_MPEG2VIDEO, 720, 480, 1001, 30000, 4000000, ZE_CODEC_AC3, 48000, 2, 192000, "mpeg2video", "ac3"},
    {ZE_MUXER_AC3, "ac3", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_AC3, 48000, 2, 192000, nullptr, "ac3"},
    {ZE_MUXER_AIFF, "aiff", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_PCM_S16BE, 44100, 2, 0, nullptr, "pcm_s16be"},
    {ZE_MUXER_AMR, "amr", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_AMR_NB, 8000, 1, 12200, nullptr, "amr_nb"},
    {ZE_MUXER_FLAC, "flac", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_FLAC, 44100, 2, 0, nullptr, "flac"},
    {ZE_MUXER_MKA, "mka", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_VORBIS, 44100, 2, 128000, nullptr, "vorbis"},
    {ZE_MUXER_MP2, "mp2", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_MP2, 48000, 2, 192000, nullptr, "mp2"},
    {ZE_MUXER_MP3, "mp3", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_MP3, 44100, 2, 128000, nullptr, "mp3"},
    {ZE_MUXER_OGG, "ogg", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_VORBIS, 44100, 2, 128000, nullptr, "vorbis"},
    {ZE_MUXER_WAV, "wav", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_PCM_S16LE, 44100, 2, 0, nullptr, "pcm_s16le"},
    {ZE_MUXER_WMA, "wma", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_WMAV2, 44100, 2, 128000, nullptr, "wmav2"},
    {ZE_MUXER_AAC, "aac", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_AAC, 44100, 2, 128000, nullptr, "aac"},
    {ZE_MUXER_M4A, "m4a", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_AAC, 44100, 2, 128000, nullptr, "aac"},
    {ZE_MUXER_AU, "au", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_PCM_S16BE, 44100, 2, 0, nullptr, "pcm_s16be"},
    {ZE_MUXER_RA, "ra", ZE_CODEC_NONE, 0, 0, 1, 1, 0, ZE_CODEC_AC3, 48000, 2, 192000, nullptr, "ac3"},
};

bool hasEncoder(ZeCodecID codec) {
  if (codec == ZE_CODEC_NONE) return false;
  CZeEncodecContext probe(codec, nullptr);
  return avcodec_find_encoder(ZeToAVCodecID(probe.getCodecInterlID())) != nullptr;
}

// FFmpeg's WMA encoders cannot be flushed, so their last half frame never
// comes out; libvorbis ends on its last whole block. The ffmpeg CLI loses
// the same (or more) with both.
bool encoderKeepsTail(ZeCodecID codec) {
  return codec != ZE_CODEC_WMAV1 && codec != ZE_CODEC_WMAV2 && codec != ZE_CODEC_VORBIS;
}

// The samples one encoder frame really covers: libvorbis takes input in
// slices of 64 but codes blocks of up to 2048.
int codedFrameSamples(ZeCodecID codec, int frameSize) {
  return codec == ZE_CODEC_VORBIS ? 2048 : frameSize;
}

void PrintTo(const ZeOutputCase& c, std::ostream* os) { *os << c.name; }

class ZeMuxerOutput : public ::testing::TestWithParam<ZeOutputCase> {
protected:
  void SetUp() override { ZeInitialiduVizezIru(); }
};

TEST_P(ZeMuxerOutput, WritesWhatWasGiven) {
  const ZeOutputCase& c = GetParam();
  bool video = c.video != ZE_CODEC_NONE;
  bool audio = c.audio != ZE_CODEC_NONE;
  if (!(video && hasEncoder(c.video)) && !(audio && hasEncoder(c.audio)))
    GTEST_SKIP() << "no encoder in the linked FFmpeg for the codecs of " << c.name;
  ASSERT_TRUE(!video || hasEncoder(c.video)) << "video encoder missing, audio present";
  ASSERT_TRUE(!audio || hasEncoder(c.audio)) << "audio encoder missing, video present";

  ZeTestVideo v;
  v.codec = c.video; v.width = c.width; v.height = c.height; v.num = c.num; v.den = c.den;
  v.bitrate = c.videoBitrate;
  ZeTestAudio a;
  a.codec = c.audio; a.rate = c.rate; a.channels = c.channels; a.bitrate = c.audioBitrate;
  auto profile = ZeMakeProfile(c.muxer, video ? &v : nullptr, audio ? &a : nullptr);
  if (c.muxer == ZE_MUXER_DVD_SCALE) profile->setUsedPixAspect(ZE_PIX_ASPECT_16_9);
  std::string ext = ZeUtf16ToUtf8(profile->getMuxerExtension());
  std::string path = ZeTestOutputPath(std::string("out_") + c.name + ext);

  // About one second of each; the audio covers the pictures (DV needs it).
  const int videoFrames = video ? (c.den + c.num / 2) / c.num : 0;
  const double audioSeconds = video ? static_cast<double>(videoFrames) * c.num / c.den : 1.0;
  int audioFrameSize = 0, audioPadding = 0;
  {
    CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
    ASSERT_TRUE(muxer.isMuxerOK());
    if (audio) {
      const AVCodecContext* enc = CZeMuxerInspector::state(muxer)->encoder(ZE_MUX_STREAM_AUDIO);
      audioFrameSize = codedFrameSamples(c.audio, enc->frame_size);
      audioPadding = enc->initial_padding;
    }
    ZeWriteClip(muxer, videoFrames, c.width, c.height, c.rate > 0 ? c.rate : 48000,
                c.channels > 0 ? c.channels : 2, audio ? audioSeconds : 0.0);
    EXPECT_TRUE(muxer.finishMuxer());
  }

  int streams = (video ? 1 : 0) + (audio ? 1 : 0);
  // DVD program streams carry navigation packets, shown as a data stream.
  if (c.muxer == ZE_MUXER_DVD || c.muxer == ZE_MUXER_DVD_SCALE) ++streams;
  EXPECT_EQ(ZeProbeStreamCount(path), streams);
  if (video) {
    EXPECT_EQ(ZeProbe(path, "v:0", "codec_name"), c.videoCodecName);
    EXPECT_EQ(ZeCountVideoFrames(path), videoFrames);
    const double frameSeconds = static_cast<double>(c.num) / c.den;
    // Pictures are timed from 0. AVI has no timestamps: its
    // muxer puts an empty chunk before the first picture, which FFmpeg's
    // demuxer reads back as a gap after it.
    const double slack = (c.muxer == ZE_MUXER_AVI ? 2 : 1) * frameSeconds + 0.0005;
    EXPECT_NEAR(ZeVideoSpanSeconds(path, frameSeconds), videoFrames * frameSeconds, slack);
  }
  if (audio) {
    EXPECT_EQ(ZeProbe(path, "a:0", "codec_name"), c.audioCodecName);
    double given = audioSeconds;
    double decoded = ZeDecodedAudioSeconds(path);
    // One encoder frame, plus the encoder's priming where the container
    // has no field to record it.
    double tolerance = static_cast<double>(audioFrameSize + audioPadding) / c.rate + 0.002;
    EXPECT_NEAR(decoded, given, tolerance) << "frame " << audioFrameSize << " padding " << audioPadding;
    if (encoderKeepsTail(c.audio)) {
      // SWF stores sound only alongside a picture: what the encoder returns
      // after the last picture starts (under one picture) has no frame to go in.
      double tailSlack = c.muxer == ZE_MUXER_SWF ? static_cast<double>(c.num) / c.den : 0.002;
      EXPECT_GE(decoded + tailSlack, given) << "audio lost at the end";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllContainers, ZeMuxerOutput, ::testing::ValuesIn(kCases),
                         ZeNameOfCase());

}  // namespace

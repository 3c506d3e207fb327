// Construction: container choice, bad input, and the encoder contexts the
// muxer makes from a profile.
#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
}

#include "muxer_test_helpers.h"
#include "support/log_capture.h"
#include "support/long_path.h"

namespace {

// Builds muxers from small hand-made profiles and checks what construction decides: whether the
// muxer is usable, what it logs, and which settings reach FFmpeg's encoder and format contexts. A
// typical test fills a ZeTestVideo or ZeTestAudio, turns it into a profile, opens a muxer on it,
// then reads settings back through CZeMuxerInspector or compares the captured log with an expected
// message. The fixture keeps the last opened path and the log capture, so outputExists and the log
// counts depend on what the test has opened so far.
class ZeMuxerSetup : public ::testing::Test {
protected:
  // Runs before each test body, so this call comes before the first muxer is built.
  void SetUp() override { ZeInitialiduVizezIru(); }

  // A muxer over a fresh output path for profile.
  std::unique_ptr<CZeMuxer> open(CZeMuxerContext* profile, const std::string& name) {
    m_path = ZeTestOutputPath(name);
    // Removes what an earlier run or an earlier loop pass left, so that a file found later was
    // made by this muxer. A missing file makes unlink fail, which does not matter here.
    unlink(m_path.c_str());
    // The wide path is a temporary that lives until the constructor returns. The profile stays
    // owned by the test, which declares it before the muxer so that it is destroyed after it.
    return std::make_unique<CZeMuxer>(ZeWide(m_path).c_str(), profile);
  }
  // Works as open does, but hands the constructor a tuning as well; the tests using open check the
  // settings a muxer gets without one.
  std::unique_ptr<CZeMuxer> openTuned(CZeMuxerContext* profile, const std::string& name,
                                      const ZeEncoderTuning& tuning) {
    m_path = ZeTestOutputPath(name);
    unlink(m_path.c_str());
    return std::make_unique<CZeMuxer>(ZeWide(m_path).c_str(), profile, tuning);
  }
  static const CZeMuxerState* state(const CZeMuxer& muxer) {
    return CZeMuxerInspector::state(muxer);
  }
  // Null when the muxer has no stream of that kind, so tests assert isMuxerOK or compare with
  // nullptr before they read fields through it.
  static const AVCodecContext* video(const CZeMuxer& m) { return state(m)->encoder(ZE_MUX_STREAM_VIDEO); }
  static const AVCodecContext* audio(const CZeMuxer& m) { return state(m)->encoder(ZE_MUX_STREAM_AUDIO); }
  // Speaks of the last path given to open or openTuned; a muxer built directly in a test leaves
  // m_path alone.
  bool outputExists() const { return access(m_path.c_str(), F_OK) == 0; }

  std::string m_path;
  // Made anew with the fixture, so counts start from zero in each test but add up over the muxers
  // opened within one.
  ZeLogCapture m_log;
};

// A null path, an empty path and a null profile are refused in the same way, each with one error,
// which makes the three counted below. A muxer refused like this also returns false from
// finishMuxer.
TEST_F(ZeMuxerSetup, RefusesMissingPathOrProfile) {
  ZeTestAudio a;
  auto profile = ZeMakeProfile(ZE_MUXER_MP2, nullptr, &a);
  std::u16string empty;
  CZeMuxer noPath(nullptr, profile.get());
  CZeMuxer emptyPath(empty.c_str(), profile.get());
  // Goes through open, so m_path is set and outputExists below looks for noprofile.mp2.
  auto noProfile = open(nullptr, "noprofile.mp2");
  EXPECT_FALSE(noPath.isMuxerOK());
  EXPECT_FALSE(emptyPath.isMuxerOK());
  EXPECT_FALSE(noProfile->isMuxerOK());
  EXPECT_EQ(m_log.Count("Error out file name or Muxer Context.", ZE_LOG_ERROR), 3);
  EXPECT_FALSE(outputExists());
  EXPECT_FALSE(noPath.finishMuxer());
}

// Any path the system takes is written, however deep; one beyond its limit
// is refused before anything is created.
TEST_F(ZeMuxerSetup, WritesAnyPathTheSystemTakes) {
  ZeTestAudio a;
  auto profile = ZeMakeProfile(ZE_MUXER_MP2, nullptr, &a);
  // PATH_MAX counts the terminating null, so PATH_MAX - 1 characters is the longest path the
  // system accepts and PATH_MAX characters is one too many.
  std::string longest = ZeLongTestPath("mux_longest", PATH_MAX - 1, ".mp2");
  {
    CZeMuxer muxer(ZeWide(longest).c_str(), profile.get());
    EXPECT_TRUE(muxer.isMuxerOK());
    EXPECT_TRUE(muxer.finishMuxer());
  }
  EXPECT_EQ(access(longest.c_str(), F_OK), 0);
  std::string tooLong = ZeLongTestPath("mux_too_long", PATH_MAX, ".mp2");
  CZeMuxer muxer(ZeWide(tooLong).c_str(), profile.get());
  EXPECT_FALSE(muxer.isMuxerOK());
  // The count covers the whole test, so 1 also shows that the longest path did not raise this
  // error.
  EXPECT_EQ(m_log.Count("Error out file name or Muxer Context."), 1);
  EXPECT_NE(access(tooLong.c_str(), F_OK), 0);
}

TEST_F(ZeMuxerSetup, UnwritablePathIsReported) {
  ZeTestAudio a;
  auto profile = ZeMakeProfile(ZE_MUXER_MP2, nullptr, &a);
  std::string path = "/nonexistent-folder/out.mp2";
  CZeMuxer muxer(ZeWide(path).c_str(), profile.get());
  EXPECT_FALSE(muxer.isMuxerOK());
  char expected[256];
  // The error number is FFmpeg's negated errno, so the text must be built with AVERROR(ENOENT) and
  // not with ENOENT itself.
  snprintf(expected, sizeof expected, "Could not create video file:%s, Error Number: %d",
           path.c_str(), AVERROR(ENOENT));
  EXPECT_EQ(m_log.Count(expected, ZE_LOG_ERROR), 1);
  EXPECT_FALSE(muxer.finishMuxer());
}

// The encoder lookup fails first and then the opening of the stream, and both steps log. No file
// may appear, so the encoder has to be opened before the output is created.
TEST_F(ZeMuxerSetup, CodecWithoutEncoderFailsToOpen) {
  ZeTestVideo v;
  v.codec = ZE_CODEC_VP6;  // FFmpeg decodes VP6 but cannot encode it
  auto profile = ZeMakeProfile(ZE_MUXER_AVI, &v, nullptr);
  auto muxer = open(profile.get(), "vp6.avi");
  EXPECT_FALSE(muxer->isMuxerOK());
  EXPECT_EQ(m_log.Count("Failed to find encoder: 93", ZE_LOG_ERROR), 1);
  EXPECT_EQ(m_log.Count("Failed to open Video Stream Codec.", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(outputExists());
}

// Each profile has one kind of bad value, and the log must name that value and its range. The
// second profile pairs a usable video with the bad audio, so its failure can come from the sample
// rate alone.
TEST_F(ZeMuxerSetup, ZeroSizeOrMissingRateFailsToOpen) {
  ZeTestVideo v;
  v.width = 0;
  v.height = 0;
  // Width and height are both zero, yet the message expected is the one about the width.
  auto noSize = ZeMakeProfile(ZE_MUXER_MPG, &v, nullptr);
  auto first = open(noSize.get(), "nosize.mpg");
  EXPECT_FALSE(first->isMuxerOK());
  EXPECT_EQ(m_log.Count("video width 0 is out of range (16 to 16384 pixels)", ZE_LOG_ERROR), 1);

  ZeTestVideo good;
  ZeTestAudio a;
  a.rate = 0;
  auto noRate = ZeMakeProfile(ZE_MUXER_MPG, &good, &a);
  auto second = open(noRate.get(), "norate.mpg");
  EXPECT_FALSE(second->isMuxerOK());
  EXPECT_EQ(m_log.Count("audio sample rate 0 is out of range (1000 to 384000 Hz)", ZE_LOG_ERROR), 1);

  ZeTestAudio noChannels;
  noChannels.channels = 0;
  auto silent = ZeMakeProfile(ZE_MUXER_MP2, nullptr, &noChannels);
  auto third = open(silent.get(), "nochannels.mp2");
  EXPECT_FALSE(third->isMuxerOK());
  EXPECT_EQ(m_log.Count("audio channel count 0 is out of range (1 to 8)", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(outputExists());
}

// ZE_CODEC_NONE means that no video is wanted, so the muxer opens with audio alone and logs
// nothing, unlike a context of the wrong kind, which brings a warning.
TEST_F(ZeMuxerSetup, CodecIdentifierZeroGivesNoStreamAndNoWarning) {
  ZeTestVideo v;
  v.codec = ZE_CODEC_NONE;
  ZeTestAudio a;
  auto profile = ZeMakeProfile(ZE_MUXER_MPG, &v, &a);
  auto muxer = open(profile.get(), "novideo.mpg");
  ASSERT_TRUE(muxer->isMuxerOK());
  EXPECT_EQ(video(*muxer), nullptr);
  EXPECT_TRUE(m_log.Lines().empty());
  CZeVideoFrame frame(176, 144, ZE_PIX_FMT_YUV420P);
  // Writing a picture to a muxer without a video stream returns 0, so a caller need not check for
  // the stream first.
  EXPECT_EQ(muxer->writeVideoFrame(&frame), 0);
}

TEST_F(ZeMuxerSetup, ContextOfAnotherKindAddsNoStream) {
  // An audio encode context chosen as the video one cannot make video.
  ZeTestAudio a;
  // Built by hand because an audio context has to be put in the video place. The same settings are
  // also added as audio, which shows that the bad video entry costs a warning but leaves the audio
  // stream working.
  auto profile = std::make_unique<CZeMuxerContext>(ZE_MUXER_MP2, 1, 1);
  profile->addVideoEncodeContext(ZeMakeAudioCodec(a, profile.get()));
  profile->setDefaultVideoEncodec(0);
  profile->addAudioEncodeContext(ZeMakeAudioCodec(a, profile.get()));
  profile->setDefaultAudioEncodec(0);
  auto muxer = open(profile.get(), "kinds.mp2");
  EXPECT_TRUE(muxer->isMuxerOK());
  EXPECT_EQ(m_log.Count("Warning: Failed to add Video stream.", ZE_LOG_WARNING), 1);
  EXPECT_EQ(video(*muxer), nullptr);
  EXPECT_NE(audio(*muxer), nullptr);
}

// The output names carry no extension, so FFmpeg could not guess the format from them: it has to
// follow from the muxer identifier. DVD and DVD_SCALE share FFmpeg's dvd format.
TEST_F(ZeMuxerSetup, ContainerNamesAndExtensions) {
  struct Case { ZeMuxerID muxer; const char* format; };
  const Case cases[] = {{ZE_MUXER_DVD, "dvd"}, {ZE_MUXER_DVD_SCALE, "dvd"}, {ZE_MUXER_VCD, "vcd"},
                        {ZE_MUXER_SVCD, "svcd"}, {ZE_MUXER_MPG, "mpeg"}, {ZE_MUXER_MKV, "matroska"},
                        {ZE_MUXER_WAV, "wav"}};
  for (const Case& c : cases) {
    ZeTestAudio a;
    auto profile = ZeMakeProfile(c.muxer, nullptr, &a);
    auto muxer = open(profile.get(), "names" + std::to_string(c.muxer));
    // Asks for the format context and not for isMuxerOK, since the container choice is the subject
    // here, not whether the codec suits it.
    ASSERT_NE(state(*muxer)->formatContext(), nullptr);
    EXPECT_STREQ(state(*muxer)->formatContext()->oformat->name, c.format) << c.muxer;
  }
}

TEST_F(ZeMuxerSetup, ContainersNoCodecOfOursSuitsAreRefused) {
  // The filmstrip format takes raw RGBA pictures only.
  ZeTestVideo v;
  v.codec = ZE_CODEC_MJPEG;
  // The failure expected here comes later than for a missing encoder: it is FFmpeg's refusal when
  // the file header is written, and the message carries the path, the muxer identifier and the
  // error number.
  auto profile = ZeMakeProfile(ZE_MUXER_FILMSTRIP, &v, nullptr);
  auto muxer = open(profile.get(), "strip.flm");
  EXPECT_FALSE(muxer->isMuxerOK());
  char expected[512];
  snprintf(expected, sizeof expected, "Failed to write file header: %s, %d, Error Number: %d",
           m_path.c_str(), ZE_MUXER_FILMSTRIP, AVERROR_INVALIDDATA);
  EXPECT_EQ(m_log.Count(expected, ZE_LOG_ERROR), 1);
}

TEST_F(ZeMuxerSetup, DpgGoesToItsImplementationNotToAFormatContext) {
  ZeTestVideo v;
  v.codec = ZE_CODEC_MPEG1VIDEO;
  auto profile = ZeMakeProfile(ZE_MUXER_DPG, &v, nullptr);
  auto muxer = open(profile.get(), "clip.dpg");
  EXPECT_TRUE(muxer->isMuxerOK());
  // A null format context does not mean failure: for DPG the muxer is OK without one, so code that
  // reads formatContext must allow for this.
  EXPECT_EQ(state(*muxer)->formatContext(), nullptr);
}

// Rate control from the bitrate, and the mux rate MPEG-1 and MPEG-2 ask of
// a program stream.
TEST_F(ZeMuxerSetup, RateControlAndMuxRate) {
  struct Case { ZeCodecID codec; int64_t muxRate; };
  for (const Case& c : {Case{ZE_CODEC_MPEG1VIDEO, 1200000}, Case{ZE_CODEC_MPEG2VIDEO, 2000000}}) {
    ZeTestVideo v;
    v.codec = c.codec;
    v.bitrate = 1000000;
    auto profile = ZeMakeProfile(ZE_MUXER_MPG, &v, nullptr);
    auto muxer = open(profile.get(), "rate.mpg");
    ASSERT_TRUE(muxer->isMuxerOK());
    const AVCodecContext* enc = video(*muxer);
    EXPECT_EQ(enc->bit_rate, 1000000);
    EXPECT_EQ(enc->bit_rate_tolerance, 1000000);
    // Maximum and minimum both equal the bitrate, which holds the encoder to a constant rate.
    EXPECT_EQ(enc->rc_max_rate, 1000000);
    EXPECT_EQ(enc->rc_min_rate, 1000000);
    // Just over 0xFFFF/90000 s of the rate, so that FFmpeg leaves the
    // pictures' buffer delay unset instead of aborting on a picture larger
    // than the buffer.
    EXPECT_EQ(enc->rc_buffer_size, 728168);
    // 3/4 of the bitrate (750000) is more than 0.72 s of it: it starts there.
    EXPECT_EQ(enc->rc_initial_buffer_occupancy, 720000);
    // These start at 0, a value neither check accepts, so an option that could not be read fails
    // the test.
    double complexity = 0, aggressivity = 0;
    av_opt_get_double(enc->priv_data, "rc_init_cplx", 0, &complexity);
    av_opt_get_double(enc->priv_data, "rc_buf_aggressivity", 0, &aggressivity);
    EXPECT_DOUBLE_EQ(complexity, 0.5);
    EXPECT_DOUBLE_EQ(aggressivity, 1.0);
    const AVFormatContext* fc = state(*muxer)->formatContext();
    int64_t muxRate = 0, preload = 0;
    av_opt_get_int(fc->priv_data, "muxrate", 0, &muxRate);
    av_opt_get_int(fc->priv_data, "preload", 0, &preload);
    // With a bitrate of 1000000 the mux rate is 1.2 times that for MPEG-1 and twice that for
    // MPEG-2.
    EXPECT_EQ(muxRate, c.muxRate);
    // Preload and max_delay are in microseconds: 0.5 s and 0.7 s.
    EXPECT_EQ(preload, 500000);
    EXPECT_EQ(fc->max_delay, 700000);
  }
}

// Both groups last about 0.6 s: 18 pictures at 30000/1001 per second and 15 at 25 per second.
TEST_F(ZeMuxerSetup, Mpeg2GopFollowsFrameRate) {
  struct Case { int num, den, gop; };
  for (const Case& c : {Case{1001, 30000, 18}, Case{1, 25, 15}}) {
    ZeTestVideo v;
    v.num = c.num;
    v.den = c.den;
    v.width = 721;  // MPEG-2 keeps odd sizes
    v.height = 405;
    auto profile = ZeMakeProfile(ZE_MUXER_MPG, &v, nullptr);
    auto muxer = open(profile.get(), "gop.mpg");
    ASSERT_TRUE(muxer->isMuxerOK());
    EXPECT_EQ(video(*muxer)->gop_size, c.gop);
    EXPECT_EQ(video(*muxer)->max_b_frames, 2);
    EXPECT_EQ(video(*muxer)->width, 721);
    EXPECT_EQ(video(*muxer)->height, 405);
  }
}

// Odd sizes are rounded down to even ones, 721x405 to 720x404, where the MPEG-2 test above keeps
// them as given.
TEST_F(ZeMuxerSetup, H264AndMpeg4UseEvenSizes) {
  for (ZeCodecID codec : {ZE_CODEC_H264, ZE_CODEC_MPEG4}) {
    ZeTestVideo v;
    v.codec = codec;
    v.width = 721;
    v.height = 405;
    auto profile = ZeMakeProfile(ZE_MUXER_MKV, &v, nullptr);
    auto muxer = open(profile.get(), "even.mkv");
    ASSERT_TRUE(muxer->isMuxerOK());
    EXPECT_EQ(video(*muxer)->width, 720);
    EXPECT_EQ(video(*muxer)->height, 404);
    // Matroska stores codec headers once for the stream, so the encoder must put them in its
    // extradata and not in the pictures.
    EXPECT_TRUE(video(*muxer)->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
  }
}

// The profiles are Baseline (66), Main (77) and High (100). Baseline allows neither B-frames nor
// weighted prediction, and the 8x8 transform needs High, so those columns change with the profile
// while the settings checked against plain numbers are the same for the three.
TEST_F(ZeMuxerSetup, H264SettingsByProfile) {
  struct Case { int profile; int bFrames; int64_t coder; int64_t weightb, mixedRefs, dct8x8, fastPskip; };
  const Case cases[] = {{66, 0, -1, 0, 1, 0, 1}, {77, 2, 1, 1, 1, 0, 1}, {100, 2, -1, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    ZeTestVideo v;
    v.codec = ZE_CODEC_H264;
    v.profile = c.profile;
    auto profile = ZeMakeProfile(ZE_MUXER_MP4, &v, nullptr);
    auto muxer = open(profile.get(), "h264.mp4");
    ASSERT_TRUE(muxer->isMuxerOK()) << c.profile;
    const AVCodecContext* enc = video(*muxer);
    EXPECT_EQ(enc->profile, c.profile);
    EXPECT_EQ(enc->max_b_frames, c.bFrames);
    EXPECT_EQ(enc->gop_size, 12);
    EXPECT_TRUE(enc->flags & AV_CODEC_FLAG_LOOP_FILTER);
    EXPECT_EQ(enc->me_range, 16);
    EXPECT_EQ(enc->me_subpel_quality, 6);
    EXPECT_EQ(enc->qmin, 10);
    EXPECT_EQ(enc->qmax, 51);
    EXPECT_EQ(enc->max_qdiff, 4);
    EXPECT_FLOAT_EQ(enc->qcompress, 0.6f);
    EXPECT_FLOAT_EQ(enc->i_quant_factor, 0.71f);
    EXPECT_EQ(enc->keyint_min, 25);
    // Must differ from -1, which is an expected coder value: starting at -1 would let Baseline and
    // High pass even if the option could not be read.
    int64_t value = -2;
    av_opt_get_int(enc->priv_data, "coder", 0, &value);
    EXPECT_EQ(value, c.coder);
    av_opt_get_int(enc->priv_data, "weightb", 0, &value);
    EXPECT_EQ(value, c.weightb);
    av_opt_get_int(enc->priv_data, "mixed-refs", 0, &value);
    EXPECT_EQ(value, c.mixedRefs);
    av_opt_get_int(enc->priv_data, "8x8dct", 0, &value);
    EXPECT_EQ(value, c.dct8x8);
    av_opt_get_int(enc->priv_data, "fast-pskip", 0, &value);
    EXPECT_EQ(value, c.fastPskip);
    av_opt_get_int(enc->priv_data, "b_strategy", 0, &value);
    EXPECT_EQ(value, 1);
    av_opt_get_int(enc->priv_data, "sc_threshold", 0, &value);
    EXPECT_EQ(value, 40);
    av_opt_get_int(enc->priv_data, "direct-pred", 0, &value);
    EXPECT_EQ(value, 1);  // spatial
    av_opt_get_int(enc->priv_data, "motion-est", 0, &value);
    EXPECT_EQ(value, 1);  // hexagon
    uint8_t* partitions = nullptr;
    av_opt_get(enc->priv_data, "partitions", 0, &partitions);
    EXPECT_STREQ(reinterpret_cast<char*>(partitions), "i4x4,i8x8,p8x8,b8x8");
    // av_opt_get allocates the string it returns, and the caller has to free it.
    av_free(partitions);
  }
}

// A tuned encoder: its preset, a key-frame distance in seconds instead of
// the fixed group, and an average bitrate without a constant-rate buffer.
TEST_F(ZeMuxerSetup, TuningReplacesFixedGroupAndConstantRate) {
  // The group is seconds times den / num: 10 s at 25 per second gives 250, and 10 s at 30000/1001
  // gives 299.7, rounded to 300. Zero seconds keeps the codec's fixed group, 12 for MPEG-4 and 15
  // for MPEG-2 at this rate.
  struct Case { ZeCodecID codec; int num, den; double seconds; const char* preset; int gop; };
  const Case cases[] = {{ZE_CODEC_H264, 1, 25, 10, "medium", 250},
                        {ZE_CODEC_H264, 1001, 30000, 10, "slow", 300},
                        {ZE_CODEC_MPEG4, 1, 25, 0, "", 12},
                        {ZE_CODEC_MPEG2VIDEO, 1, 25, 0, "", 15}};
  for (const Case& c : cases) {
    ZeTestVideo v;
    v.codec = c.codec;
    v.num = c.num;
    v.den = c.den;
    ZeEncoderTuning tuning;
    tuning.tuned = true;
    tuning.preset = c.preset;
    tuning.maxKeyframeSeconds = c.seconds;
    tuning.averageBitrate = true;
    auto profile = ZeMakeProfile(ZE_MUXER_MKV, &v, nullptr);
    auto muxer = openTuned(profile.get(), "tuned.mkv", tuning);
    ASSERT_TRUE(muxer->isMuxerOK()) << c.codec;
    const AVCodecContext* enc = video(*muxer);
    EXPECT_EQ(enc->gop_size, c.gop) << c.codec;
    EXPECT_EQ(enc->bit_rate, 800000) << c.codec;
    // Zero leaves the limit unset; without tuning these fields equal the bitrate.
    EXPECT_EQ(enc->rc_max_rate, 0) << c.codec;
    EXPECT_EQ(enc->rc_min_rate, 0) << c.codec;
    EXPECT_EQ(enc->rc_buffer_size, 0) << c.codec;
    // The preset and sc_threshold options read below belong to the H.264 encoder.
    if (c.codec != ZE_CODEC_H264) continue;
    uint8_t* preset = nullptr;
    av_opt_get(enc->priv_data, "preset", 0, &preset);
    EXPECT_STREQ(reinterpret_cast<char*>(preset), c.preset);
    av_free(preset);
    // The preset's own B-frames and scene cuts, not the stored settings'.
    int64_t sceneCut = 0;
    av_opt_get_int(enc->priv_data, "sc_threshold", 0, &sceneCut);
    // -1 is the option's unset value, which leaves the choice to the preset; an untuned H.264
    // encoder has 40 here.
    EXPECT_EQ(sceneCut, -1);
  }
}

// The interlaced flag has to reach three settings together: field-based DCT, field-based motion
// estimation and the alternate coefficient scan, which is a private option of the MPEG-2 encoder.
TEST_F(ZeMuxerSetup, InterlacedMpeg2UsesAlternateScan) {
  ZeTestVideo v;
  v.interlaced = true;
  auto profile = ZeMakeProfile(ZE_MUXER_MPG, &v, nullptr);
  auto muxer = open(profile.get(), "interlaced.mpg");
  ASSERT_TRUE(muxer->isMuxerOK());
  const AVCodecContext* enc = video(*muxer);
  EXPECT_TRUE(enc->flags & AV_CODEC_FLAG_INTERLACED_DCT);
  EXPECT_TRUE(enc->flags & AV_CODEC_FLAG_INTERLACED_ME);
  int64_t scan = 0;
  av_opt_get_int(enc->priv_data, "alternate_scan", 0, &scan);
  EXPECT_EQ(scan, 1);
}

TEST_F(ZeMuxerSetup, AacProfileDefaultsToLowComplexity) {
  // -99 is FFmpeg's value for an unknown profile and becomes 1, low complexity; a profile that was
  // given, here 2, passes unchanged.
  for (int given : {-99, 2}) {
    ZeTestAudio a;
    a.codec = ZE_CODEC_AAC;
    a.profile = given;
    auto profile = ZeMakeProfile(ZE_MUXER_M4A, nullptr, &a);
    auto muxer = open(profile.get(), "aac.m4a");
    ASSERT_TRUE(muxer->isMuxerOK());
    EXPECT_EQ(audio(*muxer)->profile, given == -99 ? 1 : 2);
  }
}

// The capacity is a whole number of 4608-byte frames. At 48000 Hz, 50 ms is 9600 bytes; with one
// frame that makes 14208, rounded up to 4 frames or 18432. At 44100 Hz it is 8820 + 4608 = 13428,
// rounded up to 3 frames or 13824.
TEST_F(ZeMuxerSetup, AccumulatorHoldsFiftyMillisecondsAndOneFrame) {
  struct Case { int rate; int fifo; };
  for (const Case& c : {Case{48000, 18432}, Case{44100, 13824}}) {
    ZeTestAudio a;
    a.rate = c.rate;
    auto profile = ZeMakeProfile(ZE_MUXER_MP2, nullptr, &a);
    auto muxer = open(profile.get(), "fifo.mp2");
    ASSERT_TRUE(muxer->isMuxerOK());
    EXPECT_EQ(state(*muxer)->audioFrameSize(), 1152);
    EXPECT_EQ(state(*muxer)->accumulator().capacity(), c.fifo);
    EXPECT_EQ(state(*muxer)->accumulator().frameBytes(), 4608);
  }
}

// FFmpeg's PCM encoders set no frame size of their own, so the muxer picks one and also stores it
// in the encoder context; the two must agree.
TEST_F(ZeMuxerSetup, PcmFrameSizeComesFromTheBuffer) {
  ZeTestAudio a;
  a.codec = ZE_CODEC_PCM_S16LE;
  auto profile = ZeMakeProfile(ZE_MUXER_WAV, nullptr, &a);
  auto muxer = open(profile.get(), "pcm.wav");
  ASSERT_TRUE(muxer->isMuxerOK());
  EXPECT_EQ(state(*muxer)->audioFrameSize(), 144000);
  EXPECT_EQ(audio(*muxer)->frame_size, 144000);
}

TEST_F(ZeMuxerSetup, ChannelLayoutsByCount) {
  struct Case { int channels; uint64_t mask; };
  // Each mask has as many bits as there are channels. Three channels are front left and right plus
  // back centre (0x3 + 0x100), and six are 5.1 with side speakers (0x60F), not back ones.
  const Case cases[] = {{1, 0x4}, {2, 0x3}, {3, 0x103}, {4, 0x107}, {5, 0x607}, {6, 0x60F}, {7, 0x70F}};
  for (const Case& c : cases) {
    ZeTestAudio a;
    a.codec = ZE_CODEC_PCM_S16LE;
    a.channels = c.channels;
    auto profile = ZeMakeProfile(ZE_MUXER_WAV, nullptr, &a);
    auto muxer = open(profile.get(), "layout.wav");
    ASSERT_TRUE(muxer->isMuxerOK()) << c.channels;
    EXPECT_EQ(audio(*muxer)->ch_layout.u.mask, c.mask) << c.channels;
  }
}

TEST_F(ZeMuxerSetup, SixChannelsReachTheFileAsFiveOneSide) {
  ZeTestAudio a;
  a.codec = ZE_CODEC_AC3;
  a.channels = 6;
  a.bitrate = 384000;
  auto profile = ZeMakeProfile(ZE_MUXER_AC3, nullptr, &a);
  {
    // The inner block destroys the muxer before ffprobe and ffmpeg read the file.
    auto muxer = open(profile.get(), "six.ac3");
    ASSERT_TRUE(muxer->isMuxerOK());
    CZeAudioFrame frame(48000, ZE_SAMPLE_FMT_S16, 6, nullptr);
    // 47 blocks of 1024 samples, 48128 in all, so slightly over one second.
    for (int64_t s = 0; s < 48000; s += 1024) {
      // Set again for each block because writeAudioFrame may leave the frame converted to the
      // encoder's rate or sample format.
      frame.SetDecodeFormat(48000, ZE_SAMPLE_FMT_S16, 6);
      ZeFillTone(frame, 1024, s);
      muxer->writeAudioFrame(&frame);
    }
    EXPECT_TRUE(muxer->finishMuxer());
  }
  EXPECT_EQ(ZeProbe(m_path, "a:0", "channel_layout"), "5.1(side)");
  // Every channel carries the tone: nothing was folded to stereo.
  std::string levels = ZeRunCommand("ffmpeg -v info -i '" + m_path + "' -af "
                                    "astats=measure_perchannel=RMS_level:measure_overall=none "
                                    "-f null - 2>&1 | grep -c 'RMS level dB: -1[0-9]\\.'");
  // grep counts the channels whose level lies from -10 to just above -20 dB, so a silent or
  // missing channel brings the number below 6.
  EXPECT_EQ(atoi(levels.c_str()), 6) << levels;
}

TEST_F(ZeMuxerSetup, EncodersGetTheirOwnSampleFormats) {
  // The work format is the interleaved one that matches the encoder's sample type, so for a planar
  // encoder the two differ in layout but not in precision.
  struct Case { ZeCodecID codec; ZeMuxerID muxer; AVSampleFormat encoderFormat; ZeSampleFormat work; };
  const Case cases[] = {
      {ZE_CODEC_MP2, ZE_MUXER_MP2, AV_SAMPLE_FMT_S16, ZE_SAMPLE_FMT_S16},     // takes ours
      {ZE_CODEC_MP3, ZE_MUXER_MP3, AV_SAMPLE_FMT_S16P, ZE_SAMPLE_FMT_S16},    // planar twin
      // Their own: samples are converted to float once, never through 16 bits.
      {ZE_CODEC_AAC, ZE_MUXER_AAC, AV_SAMPLE_FMT_FLTP, ZE_SAMPLE_FMT_FLT},
      {ZE_CODEC_AC3, ZE_MUXER_AC3, AV_SAMPLE_FMT_FLTP, ZE_SAMPLE_FMT_FLT},
  };
  for (const Case& c : cases) {
    ZeTestAudio a;
    a.codec = c.codec;
    a.rate = 44100;
    a.bitrate = 128000;
    auto profile = ZeMakeProfile(c.muxer, nullptr, &a);
    auto muxer = open(profile.get(), "format");
    ASSERT_TRUE(muxer->isMuxerOK()) << c.codec;
    EXPECT_EQ(audio(*muxer)->sample_fmt, c.encoderFormat) << c.codec;
    EXPECT_EQ(state(*muxer)->audioWorkFormat(), c.work) << c.codec;
  }
}

// Every disc format takes its picture shape from the pixel aspect: a 720x480
// DVD picture of 16:9 has pixels of 32:27, a 480x480 SVCD one of 16:9.
TEST_F(ZeMuxerSetup, DiscAspectFromThePixelAspect) {
  struct Case { ZeMuxerID muxer; ZeCodecID codec; int width, height; ZePixAspect aspect; int num, den; };
  // Pixel aspect is picture aspect times height / width. For 16:9 at 720x480 that is (16 * 480) :
  // (9 * 720) = 7680:6480, or 32:27; for 4:3 at 352x240 it is 960:1056, or 10:11. 0:1 stands for
  // an aspect left unset.
  const Case cases[] = {
      {ZE_MUXER_DVD_SCALE, ZE_CODEC_MPEG2VIDEO, 720, 480, ZE_PIX_ASPECT_4_3, 1920, 2160},
      {ZE_MUXER_DVD_SCALE, ZE_CODEC_MPEG2VIDEO, 720, 480, ZE_PIX_ASPECT_16_9, 7680, 6480},
      {ZE_MUXER_DVD_SCALE, ZE_CODEC_MPEG2VIDEO, 720, 480, ZE_PIX_ASPECT_DEFAULT, 0, 1},
      {ZE_MUXER_DVD, ZE_CODEC_MPEG2VIDEO, 720, 480, ZE_PIX_ASPECT_16_9, 32, 27},
      {ZE_MUXER_DVD, ZE_CODEC_MPEG2VIDEO, 720, 576, ZE_PIX_ASPECT_4_3, 16, 15},
      {ZE_MUXER_DVD, ZE_CODEC_MPEG2VIDEO, 720, 480, ZE_PIX_ASPECT_DEFAULT, 0, 1},
      {ZE_MUXER_SVCD, ZE_CODEC_MPEG2VIDEO, 480, 480, ZE_PIX_ASPECT_16_9, 16, 9},
      {ZE_MUXER_VCD, ZE_CODEC_MPEG1VIDEO, 352, 240, ZE_PIX_ASPECT_4_3, 10, 11},
      // Containers that are no disc format keep the pixels the encoder has.
      {ZE_MUXER_MPG, ZE_CODEC_MPEG2VIDEO, 720, 480, ZE_PIX_ASPECT_16_9, 0, 1},
  };
  for (const Case& c : cases) {
    ZeTestVideo v;
    v.codec = c.codec;
    v.width = c.width;
    v.height = c.height;
    v.bitrate = c.codec == ZE_CODEC_MPEG1VIDEO ? 1150000 : 4000000;
    auto profile = ZeMakeProfile(c.muxer, &v, nullptr);
    profile->setUsedPixAspect(c.aspect);
    auto muxer = open(profile.get(), "disc.mpg");
    ASSERT_TRUE(muxer->isMuxerOK()) << c.muxer;
    AVRational sar = video(*muxer)->sample_aspect_ratio;
    // av_cmp_q compares values, so 7680:6480 and 32:27 count as equal and the table may hold
    // either form.
    EXPECT_EQ(av_cmp_q(sar, AVRational{c.num, c.den}), 0)
        << c.muxer << " " << c.width << "x" << c.height << ": " << sar.num << ":" << sar.den;
    // Where an aspect is set, the stream must carry the same one as the encoder, since the
    // container takes it from the stream.
    if (c.num) {
      EXPECT_EQ(av_cmp_q(state(*muxer)->avStream(ZE_MUX_STREAM_VIDEO)->sample_aspect_ratio, sar), 0);
    }
  }
}

// Standard-definition DV is the 25 Mbit/s kind: 4:1:1 for NTSC and 4:2:0
// for PAL (4:2:2 there would make the encoder write twice the data).
TEST_F(ZeMuxerSetup, DvPicturesAreTwentyFiveMegabitDv) {
  struct Case { int height, num, den; AVPixelFormat format; };
  for (const Case& c : {Case{480, 1001, 30000, AV_PIX_FMT_YUV411P}, Case{576, 1, 25, AV_PIX_FMT_YUV420P}}) {
    ZeTestVideo v;
    v.codec = ZE_CODEC_DVVIDEO;
    v.width = 720;
    v.height = c.height;
    v.num = c.num;
    v.den = c.den;
    auto profile = ZeMakeProfile(ZE_MUXER_DV, &v, nullptr);
    auto muxer = open(profile.get(), "sd.dv");
    ASSERT_TRUE(muxer->isMuxerOK()) << c.height;
    // FFmpeg also has a 4:2:2 DV kind for these picture sizes, so a wrong choice could still open;
    // that is why the format itself is checked.
    EXPECT_EQ(video(*muxer)->pix_fmt, c.format) << c.height;
  }
}

}  // namespace

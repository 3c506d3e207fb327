// Media facts, lengths and the description.
#include "decoder/decoder_probe.h"

#include "decoder/codec_time_base.h"

namespace {

using ZeMediaInfoTest = ZeDecoderTest;

// Rate and duration come from the same time base but are rounded differently. For 30000/1001 with
// one tick the rate is the integer quotient 29.0, while the duration keeps the exact ratio,
// 10000000 x 1001 / 30000 = 333666.67, cut to 333666.
TEST(ZeCodecTimeBaseTest, RateAndDurationFollowTheTicksRule) {
  struct Case {
    AVRational frameRate;
    int ticks;
    int num, den;
    double rate;
    long long duration;
  } cases[] = {
      {{30000, 1001}, 1, 1001, 30000, 29.0, 333666},  // integer division first
      {{25, 1}, 2, 1, 50, 25.0, 400000},
      {{30000, 1001}, 2, 1001, 60000, 29.5, 333666},
      {{24, 1}, 0, 1, 24, 24.0, 416666},              // no ticks counts as one
      {{0, 0}, 1, 0, 1, 0.0, 0},                      // no frame rate at all
  };
  for (const Case& c : cases) {
    ZeCodecTimeBase tb = ZeCodecTimeBaseFromRate(c.frameRate, c.ticks);
    EXPECT_EQ(tb.num, c.num) << c.frameRate.num;
    EXPECT_EQ(tb.den, c.den) << c.frameRate.num;
    EXPECT_DOUBLE_EQ(ZeCodecFrameRate(tb), c.rate) << c.frameRate.num;
    EXPECT_EQ(ZeCodecFrameDuration(tb), c.duration) << c.frameRate.num;
  }
}

TEST_F(ZeMediaInfoTest, NtscMpeg2ReadsTheIntegerFrameRate) {
  auto d = Open("decoder_mpeg2_ac3.mpg");
  EXPECT_DOUBLE_EQ(d->GetVideoFrameRate(), 29.0);
  EXPECT_EQ(d->GetVideoFrameDuration(), 333666);
  // Num over den is the seconds one frame lasts, 1001/30000, not the frames per second.
  EXPECT_EQ(d->GetVideoFrameNum(), 1001);
  EXPECT_EQ(d->GetVideoFrameDen(), 30000);
  EXPECT_FALSE(d->IsinterlaceEncoded());
  EXPECT_DOUBLE_EQ(d->GetVideoTimebase(), 1.0 / 90000);
  // Stream ticks become 100 ns units: 90000 ticks of 1/90000 s are one second, and the 45000 audio
  // ticks below are half of one.
  EXPECT_EQ(d->GetVideoTimeStamp(90000), 10000000);
  EXPECT_EQ(d->GetAudioTimeStamp(45000), 5000000);
  // Without a chosen stream a time passes unchanged.
  EXPECT_EQ(d->GetSubtitleTimeStamp(90000), 90000);
  EXPECT_EQ(d->GetSubtitleTimebase(), 0.0);
  EXPECT_EQ(d->GetVideoCodecWidth(), 176);
  EXPECT_EQ(d->GetVideoDisplayHeight(), 144);
}

TEST_F(ZeMediaInfoTest, H264CountsTwoTicksAFrame) {
  auto d = Open("decoder_h264_sar.mp4");
  ASSERT_EQ(d->getLastError(), 0u);
  // Two ticks a frame, but the stream states it is progressive.
  EXPECT_FALSE(d->IsinterlaceEncoded());
  // Without a field order the tick rule decides.
  d->Context(0)->field_order = AV_FIELD_UNKNOWN;
  EXPECT_TRUE(d->IsinterlaceEncoded());
  // The time base is 1/50 with two ticks a frame, so the 50 is halved.
  EXPECT_DOUBLE_EQ(d->GetVideoFrameRate(), 25.0);
  EXPECT_EQ(d->GetVideoFrameDuration(), 400000);
  // Num and den describe a whole frame, 1/25 s, not the single tick of 1/50 s.
  EXPECT_EQ(d->GetVideoFrameDen(), 25);
  EXPECT_EQ(d->GetVideoFrameNum(), 1);
  EXPECT_EQ(d->GetVideoCodecWidth(), 128);
  EXPECT_EQ(d->GetVideoDisplayWidth(), 136);  // 16/15 x 128, truncated
  // The display width follows the context's width at the time of the call: 720 x 16/15 is exactly
  // 768, with nothing to truncate.
  d->Context(0)->width = 720;
  EXPECT_EQ(d->GetVideoDisplayWidth(), 768);
}

// Clips made by the ffmpeg CLI, interlaced or not, read as their field order
// says.
TEST_F(ZeMediaInfoTest, InterlacingFollowsTheStatedFieldOrder) {
  struct Case {
    const char* name;
    const char* codec;
    bool interlaced;
  } cases[] = {
      {"progressive_h264.mkv", "-c:v libx264", false},
      {"interlaced_h264.mkv", "-vf setfield=tff -c:v libx264 -x264-params interlaced=1:tff=1:pic-struct=1", true},
      {"progressive_mpeg2.mkv", "-c:v mpeg2video", false},
      {"interlaced_mpeg2.mkv", "-c:v mpeg2video -flags +ildct+ilme -top 1", true},
  };
  for (const Case& c : cases) {
    std::string path = ZeTestOutputPath(std::string("field_order_") + c.name);
    int status = 0;
    ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=128x96:rate=25:duration=0.4 " +
                     std::string(c.codec) + " '" + path + "'",
                 &status);
    ASSERT_EQ(status, 0) << c.name;
    // Built from the full path, because Open takes the name of a fixture and these clips lie in
    // the test output.
    CZeDecoderProbe d(path);
    ASSERT_EQ(d.getLastError(), 0u) << c.name;
    EXPECT_EQ(d.IsinterlaceEncoded(), c.interlaced) << c.name;
  }
}

TEST_F(ZeMediaInfoTest, LengthsCountFromTimeZeroOfTheFile) {
  auto d = Open("decoder_mpeg2_ac3.mpg");
  // The stream's own fields are overwritten, so the expected lengths follow from known numbers: at
  // 90000 ticks a second, 900000 is 10 s and 45000 is 0.5 s.
  AVStream* video = d->Stream(d->GetVideoStreamFileIndex());
  video->duration = 900000;
  video->start_time = 45000;
  EXPECT_EQ(d->GetVideoLength(), 105000000);
  video->start_time = AV_NOPTS_VALUE;
  EXPECT_EQ(d->GetVideoLength(), 100000000);
  // Without a stream duration: the file's, through single-precision 10^-6.
  video->duration = AV_NOPTS_VALUE;
  d->Format()->duration = 10000000;
  d->Format()->start_time = AV_NOPTS_VALUE;
  // 10^-6 in single precision lies slightly below the true value, so 10 s comes out as 99999999.7
  // units and is truncated. The 10.5 s below lose their last unit in the same way.
  EXPECT_EQ(d->GetVideoLength(), 99999999);
  d->Format()->start_time = 500000;
  EXPECT_EQ(d->GetVideoLength(), 104999999);
}

TEST_F(ZeMediaInfoTest, FileLengthFallsBackToTheEstimate) {
  auto d = Open("decoder_mpeg2_ac3.mpg");
  EXPECT_EQ(d->GetFileLength(), std::max(d->GetVideoLength(), d->GetAudioLength()));
  EXPECT_EQ(d->GetFileSize(), 34816);
  // The estimate is used only when no duration is left, so the two streams' and the file's are all
  // removed.
  for (int f = 0; f < 2; ++f) d->Stream(f)->duration = AV_NOPTS_VALUE;
  d->Format()->duration = AV_NOPTS_VALUE;
  long long videoRate = d->Context(0)->bit_rate, audioRate = d->Context(1)->bit_rate;
  // Keeps the divisor below above zero, and makes sure the default for audio without a bit rate is
  // not in play yet.
  ASSERT_GT(audioRate, 0);
  ZeLogCapture log;
  // Bytes x 8 bits x 10000000 units a second, over the summed bit rates. A video rate that is not
  // positive adds nothing.
  long long expected = 34816LL * 80000000 / ((videoRate > 0 ? videoRate : 0) + audioRate);
  EXPECT_EQ(d->GetFileLength(), expected);
  EXPECT_EQ(log.Count("Estimate File Length(" + ZeTestDataPath("decoder_mpeg2_ac3.mpg") + ").",
                      ZE_LOG_INFO),
            1);
  // An audio stream without a bit rate counts as 131,072 bits per second.
  d->Context(0)->bit_rate = 0;
  d->Context(1)->bit_rate = 0;
  // The video adds nothing, so the audio default is the whole divisor: 278528 bits / 131072 is
  // 2.125 s, or 21250000 units.
  EXPECT_EQ(d->EstimateFileLength(), 34816LL * 80000000 / 131072);
}

TEST_F(ZeMediaInfoTest, EstimateWithoutBitRatesIsZero) {
  auto d = Open("decoder_h264_sar.mp4");
  // This file has no audio stream, so the audio default does not apply either, and the answer is 0
  // instead of a division by zero.
  d->Context(0)->bit_rate = 0;
  EXPECT_EQ(d->EstimateFileLength(), 0);
  auto none = Open("decoder_data_only.ts");
  EXPECT_EQ(none->EstimateFileLength(), 0);
}

TEST_F(ZeMediaInfoTest, FileNameIsTheLastComponent) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"C:\\clips\\a.avi", "a.avi"}, {"a.avi", "a.avi"}, {"C:\\clips\\", "clips"},
               {"/media/clips/b.mkv", "b.mkv"}, {"/media/clips/", "clips"},
               {"/media\\mixed/c.mp4", "c.mp4"}};
  // The name is taken from the text of the path: both kinds of slash separate, even mixed, and one
  // at the end is dropped first. The path itself comes back as given, final slash included.
  for (const Case& c : cases) {
    CZeDecoder d(ZeWide(c.path).c_str());
    EXPECT_EQ(ZeNarrow(d.GetFileName()), c.name) << c.path;
    EXPECT_EQ(ZeNarrow(d.GetFilePath()), c.path);
  }
}

TEST_F(ZeMediaInfoTest, QueriesWithoutStreamsAnswerEmpty) {
  auto d = Open("decoder_data_only.ts");
  // Without a stream the video and audio names are null, while the subtitle name is an empty
  // string; a caller has to check the first two before reading them.
  EXPECT_EQ(d->GetVideoCodecName(), nullptr);
  EXPECT_EQ(d->GetAudioCodecName(), nullptr);
  EXPECT_EQ(ZeNarrow(d->GetSubtitleCodecName()), "");
  EXPECT_EQ(d->GetVideoFrameRate(), 0.0);
  EXPECT_EQ(d->GetVideoFrameDuration(), 0);
  EXPECT_EQ(d->GetVideoBitrate(), 0);
  EXPECT_EQ(d->GetVideoLength(), 0);
  EXPECT_EQ(d->GetAudioSampleRate(), 0);
  EXPECT_EQ(d->GetAudioSampleChannel(), 0);
  EXPECT_EQ(d->GetAudioSampleFormat(), ZE_SAMPLE_FMT_NONE);
  EXPECT_EQ(d->GetAudioBytesPerSec(), 0);
  EXPECT_EQ(d->GetAudioBitrate(), 0);
  EXPECT_EQ(d->GetAudioLength(), 0);
  EXPECT_EQ(d->GetVideoTimeStamp(1234), 1234);
  EXPECT_FALSE(d->IsinterlaceEncoded());
  EXPECT_EQ(d->GetFileSize(), 752);
}

TEST_F(ZeMediaInfoTest, AudioFactsOfAnFFmpegDecoder) {
  auto d = Open("decoder_two_audio.mka");
  EXPECT_EQ(d->GetAudioSampleRate(), 44100);
  EXPECT_EQ(d->GetAudioSampleChannel(), 1);
  EXPECT_EQ(d->GetAudioSampleFormat(), ZE_SAMPLE_FMT_S16);
  // This is the decoded rate, 44100 samples x 1 channel x 2 bytes; the bit rate below is that of
  // the compressed stream.
  EXPECT_EQ(d->GetAudioBytesPerSec(), 88200);
  EXPECT_EQ(d->GetAudioBitrate(), 64000);
}

TEST_F(ZeMediaInfoTest, DescriptionOfAnAudioOnlyFile) {
  auto d = Open("decoder_two_audio.mka");
  // The whole text is compared, so tabs and line ends count too: the "No Video Stream Exist." part
  // is followed by a tab, not a new line.
  EXPECT_EQ(ZeNarrow(d->getDecoderDescri()),
            "\t\tNo Video Stream Exist.\tAudio Codec: MP2 (MPEG audio layer 2)\n"
            "\tAudio Sample rate: 44100\n\tAudio Sample channel: 1\n"
            "\tAudio Bitrate: 64000bps\n\tAudio Sample format: signed 16 bits\n"
            "\tNo Subp Stream Exist.");
}

TEST_F(ZeMediaInfoTest, DescriptionOfBuiltInDecoders) {
  auto d = Open("decoder_mpeg2_ac3.mpg");
  // The video bit rate is read from the context and put into the expected text; the other values
  // are fixed. The frame rate shows as 29.97 here, although GetVideoFrameRate gives 29.0 for this
  // file.
  AVCodecContext* video = d->Context(0);
  char expected[1024];
  snprintf(expected, sizeof(expected),
           "\t\tVideo Codec: Unknown\n\tVideo Decoder Resolution: 176x144\n"
           "\tVideo Display Resolution: 176x144\n\tVideo Bitrate: %dbps\n"
           "\tVideo Frame Rate: 29.97\n\tVideo Length: 1\n"
           "\tAudio Codec: Unknown\n\tAudio Sample rate: 48000\n\tAudio Sample channel: 1\n"
           // The built-in AC-3 decoder delivers 16-bit samples.
           "\tAudio Bitrate: 96000bps\n\tAudio Sample format: signed 16 bits\n\tNo Subp Stream Exist.",
           static_cast<int>(video->bit_rate));
  EXPECT_EQ(ZeNarrow(d->getDecoderDescri()), expected);
}

TEST_F(ZeMediaInfoTest, DescriptionCutsLongNamesAndShowsSubtitles) {
  auto d = Open("decoder_h264_sar.mp4");
  std::string text = ZeNarrow(d->getDecoderDescri());
  // "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10", cut to 32 characters.
  EXPECT_EQ(text.rfind("\t\tVideo Codec: H.264 / AVC / MPEG-4 AVC / MPEG-\n"
                       "\tVideo Decoder Resolution: 128x96\n"
                       "\tVideo Display Resolution: 136x96\n",
                       0),
            0u)
      << text;
  // The description shows 50.00, the rate of the 1/50 time base, without halving it for the two
  // ticks a frame.
  EXPECT_NE(text.find("\tVideo Frame Rate: 50.00\n\tVideo Length: 1\n\tNo Audio Stream Exist."
                      "\tNo Subp Stream Exist."),
            std::string::npos)
      << text;
  auto s = Open("decoder_avs.mkv");
  // The subtitle line appears only for a chosen stream, so one is selected before the text is
  // built.
  ASSERT_TRUE(s->SetSubtitleStreamIndex(0));
  text = ZeNarrow(s->getDecoderDescri());
  // 26 is the length of the expected ending, its leading tab included; the subtitle line closes
  // the text without a line end.
  EXPECT_EQ(text.substr(text.size() - 26), "\tSubp Codec: Subtitle Text") << text;
}

}  // namespace

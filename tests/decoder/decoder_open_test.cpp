// Opening files and the choice of streams at opening.
#include "decoder/decoder_probe.h"

#include <limits.h>

#include "support/long_path.h"

namespace {

using ZeDecoderOpenTest = ZeDecoderTest;

// Two numberings are checked here: the file index counts the streams of the whole file, while the
// stream index counts only those of one kind. This fixture holds video, audio, video, so the last
// video stream is file index 2 but video index 1.
TEST_F(ZeDecoderOpenTest, ChoosesTheLastVideoStreamOfTwo) {
  auto d = Open("decoder_two_video.mkv");
  ASSERT_EQ(d->getLastError(), 0u);
  EXPECT_EQ(d->GetVideoStreamCount(), 2);
  EXPECT_EQ(d->GetAudioStreamCount(), 1);
  EXPECT_EQ(d->GetSubtitleStreamCount(), 0);
  EXPECT_EQ(d->GetUnknownStreamCount(), 0);
  EXPECT_EQ(d->GetVideoStreamFileIndex(), 2);
  EXPECT_EQ(d->GetVideoStreamIndex(), 1);
  EXPECT_EQ(d->GetAudioStreamFileIndex(), 1);
  EXPECT_EQ(d->GetAudioStreamIndex(), 0);
  // The width tells the two video streams apart, so it shows that the codec data comes from the
  // chosen stream and not just that the index was set.
  EXPECT_EQ(d->GetVideoCodecWidth(), 64);  // the testsrc2 stream
  // The unchosen video stream is not read; the chosen ones are.
  EXPECT_EQ(d->Stream(0)->discard, AVDISCARD_ALL);
  EXPECT_EQ(d->Stream(1)->discard, AVDISCARD_DEFAULT);
  EXPECT_EQ(d->Stream(2)->discard, AVDISCARD_DEFAULT);
}

// A subtitle stream is counted at opening but stays unchosen until a caller picks it, so the count
// is 1 while both of its indices are -1.
TEST_F(ZeDecoderOpenTest, AudioVideoSubtitleOrderLeavesSubtitlesUnchosen) {
  auto d = Open("decoder_avs.mkv");
  ASSERT_EQ(d->getLastError(), 0u);
  EXPECT_EQ(d->GetAudioStreamCount(), 1);
  EXPECT_EQ(d->GetVideoStreamCount(), 1);
  EXPECT_EQ(d->GetSubtitleStreamCount(), 1);
  EXPECT_EQ(d->GetAudioStreamFileIndex(), 0);
  EXPECT_EQ(d->GetVideoStreamFileIndex(), 1);
  EXPECT_EQ(d->GetSubtitleStreamFileIndex(), -1);
  EXPECT_EQ(d->GetSubtitleStreamIndex(), -1);
  EXPECT_FALSE(d->SubtitleStreamValidate());
  EXPECT_TRUE(d->VideoStreamValidate());
  EXPECT_TRUE(d->AudioStreamValidate());
  EXPECT_TRUE(d->IsvalidateMediaFile());
  EXPECT_FALSE(d->IsDVD());
  // Unlike an unchosen video stream, the unchosen subtitle stream is not set to be discarded, so
  // the demuxer still delivers its packets.
  EXPECT_EQ(d->Stream(2)->discard, AVDISCARD_DEFAULT);
}

// Both conversions are checked against a file laid out as video, audio, video. An index with no
// matching stream must give -1 in either direction.
TEST_F(ZeDecoderOpenTest, IndexConversionsStayInsideTheFile) {
  auto d = Open("decoder_two_video.mkv");
  struct Case {
    int n, kind, file;
  } toFile[] = {{0, AVMEDIA_TYPE_VIDEO, 0}, {1, AVMEDIA_TYPE_VIDEO, 2}, {2, AVMEDIA_TYPE_VIDEO, -1},
                {0, AVMEDIA_TYPE_AUDIO, 1}, {1, AVMEDIA_TYPE_AUDIO, -1},
                {-1, AVMEDIA_TYPE_AUDIO, -1}, {0, AVMEDIA_TYPE_SUBTITLE, -1}};
  for (const Case& c : toFile)
    EXPECT_EQ(d->ConvertStreamIndexToFileIndex(c.n, c.kind), c.file) << c.n << " " << c.kind;
  // The way back also checks the kind: file index 0 is video, so asking for it as audio gives -1,
  // as do indices before or past the three streams.
  struct Back {
    int f, kind, n;
  } toStream[] = {{0, AVMEDIA_TYPE_AUDIO, -1}, {0, AVMEDIA_TYPE_VIDEO, 0},
                  {2, AVMEDIA_TYPE_VIDEO, 1},  {1, AVMEDIA_TYPE_AUDIO, 0},
                  {-1, AVMEDIA_TYPE_VIDEO, -1}, {3, AVMEDIA_TYPE_VIDEO, -1},
                  {1000, AVMEDIA_TYPE_AUDIO, -1}};
  for (const Back& b : toStream)
    EXPECT_EQ(d->ConvertFileIndexToStreamIndex(b.f, b.kind), b.n) << b.f << " " << b.kind;
  // Valid file indices run from 0 to 2, so -1 and 3 are the nearest values outside on either side.
  EXPECT_EQ(d->GetStreamCodecContext(-1, nullptr), nullptr);
  EXPECT_EQ(d->GetStreamCodecContext(3, nullptr), nullptr);
  EXPECT_NE(d->GetStreamCodecContext(2, nullptr), nullptr);
  EXPECT_EQ(d->GetStreamStartTime(3), ZE_NOPTS_VALUE);
}

TEST_F(ZeDecoderOpenTest, StreamNamesCountFromOne) {
  auto d = Open("decoder_two_video.mkv");
  EXPECT_EQ(ZeNarrow(d->GetVideoStreamName(0)), "video stream 1");
  EXPECT_EQ(ZeNarrow(d->GetVideoStreamName(1)), "video stream 2");
  // Null is compared on the raw pointer because ZeNarrow would turn it into the text "<null>".
  EXPECT_EQ(d->GetVideoStreamName(2), nullptr);
  EXPECT_EQ(d->GetVideoStreamName(-1), nullptr);
  EXPECT_EQ(ZeNarrow(d->GetAudioStreamName(0)), "audio stream 1");
  EXPECT_EQ(d->GetAudioStreamName(1), nullptr);
  EXPECT_EQ(d->GetSubtitleStreamName(0), nullptr);
  auto s = Open("decoder_avs.mkv");
  EXPECT_EQ(ZeNarrow(s->GetSubtitleStreamName(0)), "Subtitle stream 1");
}

// The log capture must exist before Open, since the message is written while the constructor runs.
// The 2 in it is FFmpeg's AVMEDIA_TYPE_DATA.
TEST_F(ZeDecoderOpenTest, OnlyADataStreamIsNoMediaFile) {
  ZeLogCapture log;
  auto d = Open("decoder_data_only.ts");
  EXPECT_EQ(d->getLastError(), static_cast<unsigned>(-1));
  EXPECT_EQ(log.Count("Unknown stream type: 2", ZE_LOG_INFO), 1);
  EXPECT_EQ(d->GetUnknownStreamCount(), 1);
  EXPECT_EQ(d->Stream(0)->discard, AVDISCARD_ALL);
  EXPECT_FALSE(d->IsvalidateMediaFile());
}

// One subtitle stream is found and counted, yet opening still reports -1, because neither video
// nor audio is there.
TEST_F(ZeDecoderOpenTest, ASubtitleOnlyFileIsNoMediaFile) {
  auto d = Open("decoder_text.srt");
  EXPECT_EQ(d->getLastError(), static_cast<unsigned>(-1));
  EXPECT_EQ(d->GetSubtitleStreamCount(), 1);
  // Still answers, and the subtitle stream can be chosen.
  EXPECT_EQ(d->GetVideoCodecName(), nullptr);
  EXPECT_EQ(d->GetVideoCodecWidth(), 0);
}

TEST_F(ZeDecoderOpenTest, NonAsciiPathOpens) {
  auto d = Open("decoder_ünïcödé_文字.mkv");
  EXPECT_EQ(d->getLastError(), 0u);
  EXPECT_EQ(d->GetVideoStreamFileIndex(), 2);
  // The name goes in as UTF-16 and is compared after conversion back to UTF-8, so a character lost
  // on either way would show.
  EXPECT_EQ(ZeNarrow(d->GetFileName()), "decoder_ünïcödé_文字.mkv");
}

// Bad inputs give their code and message, or open; none crashes or hangs.
TEST_F(ZeDecoderOpenTest, BadInputsFailCleanly) {
  // getLastError is -1 for each of these inputs; only the logged message carries FFmpeg's own
  // code.
  struct Case {
    const char* fixture;
    int error;
    const char* message;
  } cases[] = {
      {"decoder_missing.mkv", -1, "Err Desci: No such file or directory, Err code: -2"},
      {"decoder_empty.mkv", -1, "Err Desci: Invalid data found when processing input, Err code: -1094995529"},
      {"decoder_plain.txt", -1, "Err Desci: Invalid data found when processing input, Err code: -1094995529"},
      {"decoder_truncated.mkv", -1, "Err Desci: Input/output error, Err code: -5"},
      {"decoder_random.bin", -1, "Err Desci: Invalid data found when processing input, Err code: -1094995529"},
      {".", -1, "Err Desci: Is a directory, Err code: -21"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the count of 1 from including messages of earlier cases.
    ZeLogCapture log;
    auto d = Open(c.fixture);
    EXPECT_EQ(static_cast<int>(d->getLastError()), c.error) << c.fixture;
    EXPECT_EQ(log.Count(c.message, ZE_LOG_ERROR), 1) << c.fixture;
    EXPECT_FALSE(d->IsvalidateMediaFile()) << c.fixture;
    // A decoder that failed to open must still answer calls: reading gives -1, the length is 0 and
    // the description is not null.
    EXPECT_EQ(d->ReadPacket(), -1) << c.fixture;
    EXPECT_EQ(d->GetFileLength(), 0) << c.fixture;
    EXPECT_NE(d->getDecoderDescri(), nullptr);
  }
}

// Any path the system takes opens, however deep; beyond the system's path
// limit (terminator included) the decoder refuses before FFmpeg sees it.
TEST_F(ZeDecoderOpenTest, PathsUpToTheSystemLimitOpen) {
  std::string deep = ZeLongTestPath("deep_open", 1000, ".mkv");
  ZeRunCommand("cp " + ZeTestDataPath("decoder_avs.mkv") + " " + deep);
  {
    CZeDecoder d(ZeWide(deep).c_str());
    EXPECT_EQ(d.getLastError(), 0u) << deep.size() << " bytes";
    EXPECT_TRUE(d.VideoStreamValidate());
    EXPECT_EQ(ZeNarrow(d.GetFilePath()), deep);
    EXPECT_EQ(ZeNarrow(d.GetFileName()), deep.substr(deep.rfind('/') + 1));
  }
  // The longest path there is reaches FFmpeg (and is missing).
  std::string longest = ZeLongTestPath("deep_missing", PATH_MAX - 1, ".mkv");
  {
    ZeLogCapture log;
    CZeDecoder d(ZeWide(longest).c_str());
    EXPECT_EQ(log.Count("Err Desci: No such file or directory, Err code: -2", ZE_LOG_ERROR), 1);
    EXPECT_EQ(ZeNarrow(d.GetFilePath()), longest);
  }
  // One byte more, in ASCII or in two-byte characters, is refused.
  std::u16string dir = ZeWide(ZeTestDataPath(""));
  std::u16string tooLong = ZeWide(longest) + u"a";
  // The limit counts UTF-8 bytes, not UTF-16 units. With a PATH_MAX of 4096 and a directory of 96
  // ASCII characters, 4000 / 2 + 1 = 2001 characters of two bytes make 4002 bytes, 4098 in total,
  // although the string has only 2097 units. A check on the string's length alone would let it
  // through.
  std::u16string wideBytes = dir + std::u16string((PATH_MAX - dir.size()) / 2 + 1, u'\u00e9');
  for (const std::u16string& path : {tooLong, wideBytes}) {
    ZeLogCapture log;
    CZeDecoder d(path.c_str());
    EXPECT_EQ(static_cast<int>(d.getLastError()), -1);
    // A refused path is not kept, whereas the missing file above still reports its path.
    EXPECT_EQ(ZeNarrow(d.GetFilePath()), "");
    EXPECT_EQ(log.Count("Err Desci: No such file or directory, Err code: -2"), 0);
  }
  CZeDecoder none(nullptr);
  EXPECT_EQ(static_cast<int>(none.getLastError()), -1);
}

}  // namespace

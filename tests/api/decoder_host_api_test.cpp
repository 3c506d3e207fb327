// Making a decoder from a UTF-8 path, its neutral answers for a null
// handle, and the picture shown at a time.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <vector>

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/api/decoder_text_api.h>
#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/api/last_error.h>

#include "api/api_test_support.h"
#include "support/test_paths.h"

namespace {

// Checks the flat decoder functions on real files: error texts for refused opens, neutral answers
// for null handles, and pictures compared with those the ffmpeg command line decodes. Where many
// inputs share one check, the rows of a table feed a single loop. Decoders sit in a
// ZeDecoderHandle that destroys them at the end of the scope, while pictures from ZeGetPictureAt
// are plain pointers that the test itself gives to ZeDestroyVideoFrame. The last error is read
// before another open, because a successful open clears it.
struct RefusedOpen {
  const char* what;
  std::string path;
  const char* reason;  // part of the error text
};

// Each row's reason is searched for inside the error text, so the rest of the message may vary. A
// null path goes straight to ZeCreateDecoder, since the std::string taken by ZeOpenForTest cannot
// stand for one; it must give the same reason as the empty path.
TEST(DecoderHostApi, RefusedOpensSayWhy) {
  std::string folder = ZeTestOutputPath("a_folder");
  // The result is not looked at: if the folder is already there, mkdir fails with EEXIST and the
  // row still has its folder.
  mkdir(folder.c_str(), 0755);
  const RefusedOpen cases[] = {
      {"empty path", "", "no path given"},
      {"missing file", ZeTestDataPath("no_such_file.mkv"), "No such file or directory"},
      {"folder", folder, "it is a folder"},
      {"text file", ZeTestDataPath("decoder_plain.txt"), "not a media file"},
      {"random bytes", ZeTestDataPath("decoder_random.bin"), "not a media file"},
  };
  for (const RefusedOpen& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused open yields an empty handle, for which unique_ptr skips its deleter, so no other
    // library call comes between the failure and the reading of its text.
    EXPECT_FALSE(ZeOpenForTest(c.path));
    EXPECT_NE(std::string(ZeGetLastErrorUtf8()).find(c.reason), std::string::npos)
        << ZeGetLastErrorUtf8();
  }
  EXPECT_EQ(ZeCreateDecoder(nullptr), nullptr);
  EXPECT_STREQ(ZeGetLastErrorUtf8(), "no path given");
}

// An error is first provoked and asserted to be there. Without that, the empty text after the good
// open would also be seen if no error had ever been set.
TEST(DecoderHostApi, AnOpenClearsTheLastError) {
  EXPECT_FALSE(ZeOpenForTest(ZeTestDataPath("decoder_random.bin")));
  ASSERT_STRNE(ZeGetLastErrorUtf8(), "");
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath("decoding_gop.mkv"));
  ASSERT_TRUE(d);
  EXPECT_STREQ(ZeGetLastErrorUtf8(), "");
}

// Each row calls one function with null handles and says whether the
// answer is the neutral one the function states.
struct NullCase {
  const char* function;
  // A closure instead of an expected value, because the functions return different types; each one
  // makes its own comparison and hands back a bool.
  std::function<bool()> neutral;
};

// The pull rows pass ZE_WAIT_FOREVER, so a null handle has to be answered before any waiting
// starts, or the test would hang. The finished functions answer 1 for null, which lets a loop that
// runs until the end stop, while the held-up functions answer 0.
TEST(DecoderHostApi, NullHandlesGiveNeutralAnswers) {
  IZeDecoderInterface* d = nullptr;
  CZeVideoFrame* v = nullptr;
  CZeAudioFrame* a = nullptr;
  CZeSubtitleFrame* s = nullptr;
  // A real one-byte target, so that the copy row is refused for its null frame and not for its
  // buffer.
  uint8_t byte = 0;
  const std::vector<NullCase> cases = {
      {"ZeStartDecoder", [&] { return ZeStartDecoder(d) == 0; }},
      {"ZeSeekDecoder", [&] { return ZeSeekDecoder(0, d) == 0; }},
      {"ZeAudioStreamValidate", [&] { return ZeAudioStreamValidate(d) == 0; }},
      {"ZeSubtitleStreamValidate", [&] { return ZeSubtitleStreamValidate(d) == 0; }},
      {"ZeGetVideoCodecWidth", [&] { return ZeGetVideoCodecWidth(d) == 0; }},
      {"ZeGetVideoCodecHeight", [&] { return ZeGetVideoCodecHeight(d) == 0; }},
      {"ZeGetVideoFrameRate", [&] { return ZeGetVideoFrameRate(d) == 0.0; }},
      {"ZeGetVideoFrameDuration", [&] { return ZeGetVideoFrameDuration(d) == 0; }},
      {"ZeGetVideoLength", [&] { return ZeGetVideoLength(d) == 0; }},
      {"ZeGetAudioSampleRate", [&] { return ZeGetAudioSampleRate(d) == 0; }},
      {"ZeGetAudioSampleChannel", [&] { return ZeGetAudioSampleChannel(d) == 0; }},
      {"ZeGetAudioSampleFormat", [&] { return ZeGetAudioSampleFormat(d) == ZE_SAMPLE_FMT_NONE; }},
      {"ZeGetAudioLength", [&] { return ZeGetAudioLength(d) == 0; }},
      {"ZeGetPictureAt", [&] { return ZeGetPictureAt(0, d) == nullptr; }},
      {"ZePullVideoFrame", [&] { return ZePullVideoFrame(ZE_WAIT_FOREVER, d) == nullptr; }},
      {"ZePullAudioFrame", [&] { return ZePullAudioFrame(ZE_WAIT_FOREVER, d) == nullptr; }},
      {"ZePullSubtitleFrame", [&] { return ZePullSubtitleFrame(ZE_WAIT_FOREVER, d) == nullptr; }},
      {"ZeIsVideoFinished", [&] { return ZeIsVideoFinished(d) == 1; }},
      {"ZeIsAudioFinished", [&] { return ZeIsAudioFinished(d) == 1; }},
      {"ZeIsSubtitleFinished", [&] { return ZeIsSubtitleFinished(d) == 1; }},
      {"ZeIsReadingHeldUpByVideo", [&] { return ZeIsReadingHeldUpByVideo(d) == 0; }},
      {"ZeIsReadingHeldUpByAudio", [&] { return ZeIsReadingHeldUpByAudio(d) == 0; }},
      {"ZeIsReadingHeldUpBySubtitle", [&] { return ZeIsReadingHeldUpBySubtitle(d) == 0; }},
      {"ZeGetVideoCodecName", [&] { return ZeGetVideoCodecName(d) == nullptr; }},
      {"ZeGetAudioCodecName", [&] { return ZeGetAudioCodecName(d) == nullptr; }},
      {"ZeGetSubtitleCodecName", [&] { return ZeGetSubtitleCodecName(d) == nullptr; }},
      {"ZeGetVideoStreamNameUtf8", [&] { return ZeGetVideoStreamNameUtf8(0, d) == nullptr; }},
      {"ZeGetAudioStreamNameUtf8", [&] { return ZeGetAudioStreamNameUtf8(0, d) == nullptr; }},
      {"ZeGetSubtitleStreamNameUtf8", [&] { return ZeGetSubtitleStreamNameUtf8(0, d) == nullptr; }},
      {"ZeGetVideoCodecNameUtf8", [&] { return ZeGetVideoCodecNameUtf8(d) == nullptr; }},
      {"ZeGetAudioCodecNameUtf8", [&] { return ZeGetAudioCodecNameUtf8(d) == nullptr; }},
      {"ZeGetSubtitleCodecNameUtf8", [&] { return ZeGetSubtitleCodecNameUtf8(d) == nullptr; }},
      {"ZeGetFilePathUtf8", [&] { return ZeGetFilePathUtf8(d) == nullptr; }},
      {"ZeGetFileNameUtf8", [&] { return ZeGetFileNameUtf8(d) == nullptr; }},
      {"ZeGetDecoderDescriUtf8", [&] { return ZeGetDecoderDescriUtf8(d) == nullptr; }},
      {"ZeGetVideoFrameTimestamp", [&] { return ZeGetVideoFrameTimestamp(v) == 0; }},
      {"ZeGetVideoFrameWidth", [&] { return ZeGetVideoFrameWidth(v) == 0; }},
      {"ZeGetVideoFrameHeight", [&] { return ZeGetVideoFrameHeight(v) == 0; }},
      {"ZeGetVideoFramePixelFormat", [&] { return ZeGetVideoFramePixelFormat(v) == ZE_PIX_FMT_NONE; }},
      {"ZeGetVideoFramePlaneCount", [&] { return ZeGetVideoFramePlaneCount(v) == 0; }},
      {"ZeGetVideoFramePixelsSize", [&] { return ZeGetVideoFramePixelsSize(v) == 0; }},
      {"ZeCopyVideoFramePixels", [&] { return ZeCopyVideoFramePixels(&byte, 1, v) == 0; }},
      {"ZeGetAudioFrameTimestamp", [&] { return ZeGetAudioFrameTimestamp(a) == 0; }},
      {"ZeGetAudioFrameDuration", [&] { return ZeGetAudioFrameDuration(a) == 0; }},
      {"ZeGetAudioFrameSampleRate", [&] { return ZeGetAudioFrameSampleRate(a) == 0; }},
      {"ZeGetAudioFrameChannels", [&] { return ZeGetAudioFrameChannels(a) == 0; }},
      {"ZeGetAudioFrameSampleFormat", [&] { return ZeGetAudioFrameSampleFormat(a) == ZE_SAMPLE_FMT_NONE; }},
      {"ZeGetAudioFrameSampleCount", [&] { return ZeGetAudioFrameSampleCount(a) == 0; }},
      {"ZeGetAudioFrameData", [&] { return ZeGetAudioFrameData(a) == nullptr; }},
      {"ZeGetAudioFrameDataSize", [&] { return ZeGetAudioFrameDataSize(a) == 0; }},
      {"ZeGetSubtitleFrameStartTime", [&] { return ZeGetSubtitleFrameStartTime(s) == 0; }},
      {"ZeGetSubtitleFrameEndTime", [&] { return ZeGetSubtitleFrameEndTime(s) == 0; }},
  };
  for (const NullCase& c : cases) EXPECT_TRUE(c.neutral()) << c.function;
  // Destroying nothing is allowed.
  ZeDestroyDecoder(nullptr);
  ZeDestroyVideoFrame(nullptr);
}

// The picture the ffmpeg CLI decodes at `seconds`, as packed yuv420p.
std::string ReferencePicture(const std::string& path, double seconds) {
  // With -ss ahead of -i, ffmpeg seeks in the input, decodes on from an earlier key frame and
  // drops what lies before the time; -frames:v 1 then keeps the first picture left. std::to_string
  // writes six decimals, so 1.286 is passed as 1.286000.
  return ZeRunCommand("ffmpeg -nostdin -v error -ss " + std::to_string(seconds) + " -i '" + path +
                      "' -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
}

// Sizes the string by what the frame reports, so that a picture can be compared by == with the raw
// output of ReferencePicture.
std::string PixelsOf(CZeVideoFrame* frame) {
  std::string pixels(ZeGetVideoFramePixelsSize(frame), '\0');
  int32_t written = ZeCopyVideoFramePixels(reinterpret_cast<uint8_t*>(&pixels[0]),
                                           static_cast<int32_t>(pixels.size()), frame);
  // A refused copy returns 0 and leaves an empty string, never a block of zeros that looks like a
  // picture.
  pixels.resize(written);
  return pixels;
}

struct PictureTime {
  double asked;   // seconds
  double starts;  // when the picture shown then starts, as ffprobe lists it
};

// The picture due is the last one that starts at or before the time asked, or the first when none
// does. Starts lie at 0.046 + n x 0.04 s, so 1.3 falls between n = 31 (1.286) and n = 32 (1.326)
// and gets 1.286. Comparing pixels as well catches a right timestamp on a wrong picture.
TEST(DecoderHostApi, PictureAtATimeIsTheOneShownThen) {
  // Pictures start at 0.046 s and every 40 ms after.
  std::string path = ZeTestDataPath("decoding_gop.mkv");
  ZeDecoderHandle d = ZeOpenForTest(path);
  ASSERT_TRUE(d);
  // The expected starts rest on this 40 ms step, so a clip with another frame rate stops here and
  // not row by row.
  ASSERT_EQ(ZeGetVideoFrameDuration(d.get()), ZE_TIME_UNITS_PER_SECOND / 25);
  const PictureTime cases[] = {
      {0.0, 0.046},    // before the first picture: the first
      {1.3, 1.286},    // between two starts: the earlier
      {2.006, 2.006},  // on a start
      {3.7, 3.686},    // late in the last GOP
  };
  for (const PictureTime& c : cases) {
    SCOPED_TRACE(c.asked);
    // Rounded, not cut: a decimal such as 2.006 has no exact double, and a product just below the
    // whole number would be cut to a time before the start, which belongs to the previous picture.
    CZeVideoFrame* picture = ZeGetPictureAt(std::llround(c.asked * ZE_TIME_UNITS_PER_SECOND), d.get());
    ASSERT_NE(picture, nullptr) << ZeGetLastErrorUtf8();
    EXPECT_EQ(ZeGetVideoFrameTimestamp(picture), std::llround(c.starts * ZE_TIME_UNITS_PER_SECOND));
    // The reference is packed yuv420p, so comparing bytes makes sense only for a picture in that
    // format.
    ASSERT_EQ(ZeGetVideoFramePixelFormat(picture), ZE_PIX_FMT_YUV420P);
    EXPECT_EQ(ZeGetVideoFrameWidth(picture), 96);
    EXPECT_EQ(ZeGetVideoFrameHeight(picture), 64);
    EXPECT_EQ(ZeGetVideoFramePlaneCount(picture), 3);
    std::string reference = ReferencePicture(path, c.starts);
    // Full-size luma plus two chroma planes of a quarter each: 6144 + 2 x 1536 = 9216 bytes.
    ASSERT_EQ(reference.size(), 96u * 64u * 3u / 2u);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print thousands of raw bytes.
    EXPECT_TRUE(PixelsOf(picture) == reference);
    ZeDestroyVideoFrame(picture);
  }
}

// A snapshot must own its pixels: they are read once with the decoder alive and once after it is
// gone.
TEST(DecoderHostApi, PictureOutlivesItsDecoderAndBelongsToNoQueue) {
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath("decoding_gop.mkv"));
  ASSERT_TRUE(d);
  CZeVideoFrame* picture = ZeGetPictureAt(ZE_TIME_UNITS_PER_SECOND, d.get());
  ASSERT_NE(picture, nullptr);
  std::string before = PixelsOf(picture);
  // Giving back a frame that no queue lent changes nothing.
  ZeReturnVideoFrame(picture);
  // Destroys the decoder now, not at the end of the scope, so that the next read happens without
  // it.
  d.reset();
  EXPECT_TRUE(PixelsOf(picture) == before);
  // Handing the picture back did not release it, so it still has to be destroyed here.
  ZeDestroyVideoFrame(picture);
}

// The open itself succeeds on this file; it is the request for a picture that fails and sets the
// error.
TEST(DecoderHostApi, PictureAtNeedsVideo) {
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath("decoder_two_audio.mka"));
  ASSERT_TRUE(d);
  EXPECT_EQ(ZeGetPictureAt(0, d.get()), nullptr);
  EXPECT_STREQ(ZeGetLastErrorUtf8(), "the file has no video");
}

// The copy is all or nothing: one byte too few gives 0, as does a null target, while exactly the
// reported size is enough and is returned as the count written.
TEST(DecoderHostApi, PixelCopyRefusesASmallBuffer) {
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath("decoding_gop.mkv"));
  ASSERT_TRUE(d);
  CZeVideoFrame* picture = ZeGetPictureAt(0, d.get());
  ASSERT_NE(picture, nullptr);
  int32_t size = ZeGetVideoFramePixelsSize(picture);
  // The fill is a marker: the first byte still holding it after the refused call shows that no
  // copy was begun there.
  std::vector<uint8_t> buffer(size, 0xAB);
  EXPECT_EQ(ZeCopyVideoFramePixels(buffer.data(), size - 1, picture), 0);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(ZeCopyVideoFramePixels(nullptr, size, picture), 0);
  EXPECT_EQ(ZeCopyVideoFramePixels(buffer.data(), size, picture), size);
  ZeDestroyVideoFrame(picture);
}

}  // namespace

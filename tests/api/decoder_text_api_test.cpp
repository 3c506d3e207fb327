// The UTF-8 text getters: the same texts as the UTF-16 ones, file names
// given back byte for byte, and one copy per thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include <duvizeziru/api/decoder_text_api.h>
#include <duvizeziru/core/text.h>

#include "api/api_test_support.h"
#include "support/test_paths.h"

namespace {

std::string Utf8(const ZeWChar* text) { return text ? ZeUtf16ToUtf8(text) : "(null)"; }
std::string Utf8(const char* text) { return text ? text : "(null)"; }

TEST(DecoderTextApi, Utf8TextsMatchTheWideOnes) {
  const std::string name = "decoder_ünïcödé_文字.mkv";
  std::string path = ZeTestDataPath(name);
  ZeDecoderHandle handle = ZeOpenForTest(path);
  ASSERT_TRUE(handle);
  IZeDecoderInterface* d = handle.get();
  EXPECT_EQ(Utf8(ZeGetFilePathUtf8(d)), path);
  EXPECT_EQ(Utf8(ZeGetFileNameUtf8(d)), name);
  ASSERT_EQ(ZeGetVideoStreamCount(d), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Utf8(ZeGetVideoStreamNameUtf8(i, d)), Utf8(ZeGetVideoStreamName(i, d)));
  EXPECT_EQ(Utf8(ZeGetVideoStreamNameUtf8(0, d)), "video stream 1");
  EXPECT_EQ(Utf8(ZeGetAudioStreamNameUtf8(0, d)), Utf8(ZeGetAudioStreamName(0, d)));
  // An index with no stream has no name, in either form.
  EXPECT_EQ(ZeGetVideoStreamNameUtf8(2, d), nullptr);
  EXPECT_EQ(ZeGetSubtitleStreamNameUtf8(0, d), nullptr);
  EXPECT_EQ(Utf8(ZeGetVideoCodecNameUtf8(d)), "mpeg4");
  EXPECT_EQ(Utf8(ZeGetAudioCodecNameUtf8(d)), Utf8(ZeGetAudioCodecName(d)));
  EXPECT_EQ(Utf8(ZeGetSubtitleCodecNameUtf8(d)), "");
  std::string description = Utf8(ZeGetDecoderDescriUtf8(d));
  EXPECT_EQ(description, Utf8(ZeGetDecoderDescri(d)));
  EXPECT_NE(description.find("Audio Codec: MP2"), std::string::npos) << description;
}

TEST(DecoderTextApi, FileNamesThatAreNotUtf8ComeBackUnchanged) {
  // A name no UTF-8 decoder accepts, as Linux allows.
  std::string link = ZeTestOutputPath("clip_\xff\xfe_latin1_\xe9.mkv");
  ASSERT_EQ(symlink(ZeTestDataPath("decoding_gop.mkv").c_str(), link.c_str()), 0);
  ZeDecoderHandle d = ZeOpenForTest(link);
  ASSERT_TRUE(d) << ZeGetLastErrorUtf8();
  EXPECT_EQ(Utf8(ZeGetFilePathUtf8(d.get())), link);
  EXPECT_EQ(Utf8(ZeGetFileNameUtf8(d.get())), "clip_\xff\xfe_latin1_\xe9.mkv");
  unlink(link.c_str());
}

TEST(DecoderTextApi, EachFunctionKeepsItsOwnText) {
  ZeDecoderHandle d = ZeOpenForTest(ZeTestDataPath("decoder_two_video.mkv"));
  ASSERT_TRUE(d);
  const char* first = ZeGetVideoStreamNameUtf8(0, d.get());
  const char* path = ZeGetFilePathUtf8(d.get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(first, "video stream 1");
  EXPECT_STREQ(path, ZeTestDataPath("decoder_two_video.mkv").c_str());
}

// Two threads describe two files over and over; each must only ever read
// the text of its own file, in both text forms.
TEST(DecoderTextApiThreaded, DescriptionsOfTwoFilesStayApart) {
  ZeDecoderHandle first = ZeOpenForTest(ZeTestDataPath("decoding_gop.mkv"));
  ZeDecoderHandle second = ZeOpenForTest(ZeTestDataPath("decoder_two_audio.mka"));
  ASSERT_TRUE(first && second);
  const std::string expected[2] = {ZeGetDecoderDescriUtf8(first.get()), ZeGetDecoderDescriUtf8(second.get())};
  ASSERT_NE(expected[0], expected[1]);
  int mismatches[2] = {0, 0};
  auto describe = [&](int which, IZeDecoderInterface* d) {
    for (int i = 0; i < 300; ++i) {
      if (Utf8(ZeGetDecoderDescriUtf8(d)) != expected[which]) ++mismatches[which];
      if (Utf8(ZeGetDecoderDescri(d)) != expected[which]) ++mismatches[which];
      if (Utf8(ZeGetFilePathUtf8(d)) != Utf8(ZeGetFilePath(d))) ++mismatches[which];
    }
  };
  std::thread one(describe, 0, first.get());
  std::thread two(describe, 1, second.get());
  one.join();
  two.join();
  EXPECT_EQ(mismatches[0], 0);
  EXPECT_EQ(mismatches[1], 0);
}

}  // namespace

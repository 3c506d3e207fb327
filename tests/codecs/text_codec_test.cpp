// The plain-text subtitle decoder: plain text and SubRip packets become one
// text rectangle, released in one go by FFmpeg's avsubtitle_free.
#include <gtest/gtest.h>

#include <duvizeziru/codecs/text_codec.h>

#include "codecs/codec_test_media.h"
#include "support/case_name.h"

namespace {

struct TextRun {
  explicit TextRun(AVCodecID id) : context(ZeMakeTestContext(id)) {
    opened = ZeOpenTextCodec(context.get());
  }
  ~TextRun() { ZeCloseTextCodec(context.get()); }

  // The decoded text, or "" without a subtitle; the record is freed.
  std::string Decode(const std::vector<uint8_t>& bytes, int* result, int* got) {
    ZePacketPtr packet = ZeMakeTestPacket(bytes);
    AVSubtitle subtitle{};
    *result = ZeDecodeTextCodec(context.get(), &subtitle, got, packet.get());
    std::string text;
    if (*got) {
      EXPECT_EQ(subtitle.format, 0);
      EXPECT_EQ(subtitle.num_rects, 1u);
      EXPECT_EQ(subtitle.rects[0]->type, SUBTITLE_TEXT);
      EXPECT_EQ(subtitle.rects[0]->ass, nullptr);
      text = subtitle.rects[0]->text;
      avsubtitle_free(&subtitle);
    }
    return text;
  }

  ZeCodecContextPtr context;
  int opened = -1;
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct TextCase {
  const char* name;
  AVCodecID codec;
  std::string packet;
  std::string text;
};

class TextPackets : public testing::TestWithParam<TextCase> {};

// The whole packet is consumed; the text ends at a NUL; SubRip loses its
// basic tags and keeps its line breaks; plain text is taken as it is.
TEST_P(TextPackets, BecomeOneTextRectangle) {
  const TextCase& param = GetParam();
  TextRun run(param.codec);
  ASSERT_EQ(run.opened, 0);
  int result = 0, got = 0;
  std::vector<uint8_t> bytes = Bytes(param.packet);
  EXPECT_EQ(run.Decode(bytes, &result, &got), param.text);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(result, static_cast<int>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    BuiltinText, TextPackets,
    testing::Values(TextCase{"Plain", AV_CODEC_ID_TEXT, "abc", "abc"},
                    TextCase{"UpToNul", AV_CODEC_ID_TEXT, std::string("ab\0cd", 5), "ab"},
                    TextCase{"PlainKeepsTags", AV_CODEC_ID_TEXT, "<i>kept</i>", "<i>kept</i>"},
                    TextCase{"SubRipTags", AV_CODEC_ID_SUBRIP,
                             "<i>Hello</i> <B>there</B>\nsecond", "Hello there\nsecond"},
                    TextCase{"SubRipFont", AV_CODEC_ID_SUBRIP,
                             "<font color=\"#ff0000\">Red</font> <u>u</u>", "Red u"},
                    TextCase{"SubRipNotTags", AV_CODEC_ID_SUBRIP, "a < b <fontx> <i",
                             "a < b <fontx> <i"}),
    ZeNameOfCase());

// Packets without data, no packet, flush, and contexts of other codecs.
TEST(TextCodec, EntryPointRules) {
  TextRun run(AV_CODEC_ID_TEXT);
  AVSubtitle subtitle{};
  int got = 7;
  ZePacketPtr empty = ZeMakeTestPacket(nullptr, 0);
  EXPECT_EQ(ZeDecodeTextCodec(run.context.get(), &subtitle, &got, empty.get()), 0);
  EXPECT_EQ(got, 0);
  got = 7;
  EXPECT_EQ(ZeDecodeTextCodec(run.context.get(), &subtitle, &got, nullptr), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(subtitle.num_rects, 0u);
  void* adapter = run.context->opaque;
  EXPECT_EQ(ZeFlushTextCodec(run.context.get()), 0);
  EXPECT_EQ(run.context->opaque, adapter);
  EXPECT_EQ(ZeCloseTextCodec(run.context.get()), 0);
  EXPECT_EQ(ZeCloseTextCodec(run.context.get()), 0);
  EXPECT_EQ(ZeDecodeTextCodec(run.context.get(), &subtitle, &got, empty.get()), -1);

  ZeCodecContextPtr other = ZeMakeTestContext(AV_CODEC_ID_DVD_SUBTITLE);
  EXPECT_EQ(ZeOpenTextCodec(other.get()), -1);
  EXPECT_EQ(other->opaque, nullptr);
}

// SubRip from a real file (FFmpeg 5.1 reads SRT and Matroska text tracks as
// SubRip): the cues come out without markup.
TEST(TextCodec, SubRipFromFiles) {
  for (const char* fixture : {"codecs/cues.srt", "codecs/cues_text.mkv"}) {
    ZeTestStream stream = ZeReadTestStream(fixture, AVMEDIA_TYPE_SUBTITLE);
    ASSERT_EQ(stream.packets.size(), 2u) << fixture;
    TextRun run(stream.parameters->codec_id);
    ASSERT_EQ(run.opened, 0) << fixture;
    int result = 0, got = 0;
    std::string first = run.Decode(stream.packets[0].bytes, &result, &got);
    EXPECT_EQ(first.substr(0, 11), "Hello there") << fixture;
    EXPECT_NE(first.find("second line"), std::string::npos) << fixture;
    EXPECT_EQ(run.Decode(stream.packets[1].bytes, &result, &got), "Red text") << fixture;
  }
}

}  // namespace

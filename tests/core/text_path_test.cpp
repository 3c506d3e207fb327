// File names through UTF-16: any byte string comes back unchanged, while
// texts keep their strict UTF-8 conversion.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <duvizeziru/core/file.h>
#include <duvizeziru/core/text.h>

#include "support/test_paths.h"

namespace {

// One name as raw bytes and as the UTF-16 expected for it; what becomes the test's name.
struct PathCase {
  const char* what;
  std::string bytes;
  std::u16string wide;
};

class PathText : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathText, MapsBothWaysWithoutLoss) {
  const PathCase& c = GetParam();
  EXPECT_EQ(ZePathToUtf16(c.bytes), c.wide);
  EXPECT_EQ(ZeUtf16ToPath(c.wide), c.bytes);
  EXPECT_EQ(ZeUtf16ToPath(c.wide.c_str()), c.bytes);
}

// A byte that is not part of valid UTF-8 becomes 0xDC00 plus its value, so E9 gives DCE9. In the
// last case U+10080 is the pair D800 DC80, whose second half looks like the escape for byte 80;
// the way back must therefore recognise pairs before escapes.
INSTANTIATE_TEST_SUITE_P(
    Names, PathText,
    ::testing::Values(
        PathCase{"ascii", "dir/movie.mp4", u"dir/movie.mp4"},
        PathCase{"utf8", "caf\xC3\xA9 \xF0\x9F\x8E\xAC.mkv", u"caf\u00E9 \U0001F3AC.mkv"},
        PathCase{"latin1", "lat\xE9.mp4", u"lat\xDCE9.mp4"},
        PathCase{"cut sequence", "a\xE6\x97z", u"a\xDCE6\xDC97z"},
        PathCase{"overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
        // The UTF-8 form of a surrogate is no valid text: its bytes are
        // carried one by one, so it cannot be confused with an escape.
        PathCase{"encoded surrogate", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},
        PathCase{"escape beside a pair", "\xFF\xF0\x90\x82\x80", u"\xDCFF\U00010080"}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
      // GoogleTest accepts letters, digits and underscores in parameter names, so the spaces have
      // to go; any other punctuation in what would need the same treatment.
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(PathText, EveryByteStringRoundTrips) {
  std::string bytes;
  // Zero is left out because it cannot occur in a file name. In rising order no lead byte is
  // followed by a continuation byte, so the bytes from 0x80 up all have to be escaped.
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    std::string s = bytes.substr(cut) + bytes.substr(0, cut);
    EXPECT_EQ(ZeUtf16ToPath(ZePathToUtf16(s)), s) << "rotated by " << cut;
  }
}

TEST(PathText, MediaTextsStayValidUtf16) {
  EXPECT_EQ(ZeUtf8ToUtf16("lat\xE9"), u"lat\uFFFD") << "texts replace, they do not escape";
  EXPECT_EQ(ZeUtf16ToUtf8(u"lat\xDCE9"), "lat\xEF\xBF\xBD") << "a lone surrogate is no text";
  // D800 has no low half after it, and DC10 lies below the escapes DC80 to DCFF, so both become
  // U+FFFD. The literals are split because "b" would otherwise be read as another hex digit.
  EXPECT_EQ(ZeUtf16ToPath(u"a\xD800" u"b\xDC10"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD")
      << "surrogates outside the escapes name no byte";
  EXPECT_EQ(ZeUtf16ToPath(static_cast<const ZeWChar*>(nullptr)), "");
}

TEST(PathText, FilesOpenUnderTheirOwnBytes) {
  std::string path = ZeTestOutputPath("lat\xE9 \xFF.bin");
  {
    CZeFile out(ZePathToUtf16(path).c_str(), ZE_FILE_CREATE);
    ASSERT_TRUE(out.IsOpen());
    EXPECT_EQ(out.writeBytes("abc", 3, 1, 0), 3);
  }
  struct stat st;
  // stat takes the raw bytes and bypasses the library's conversion, so a name altered on the way
  // to disk would not be found.
  ASSERT_EQ(stat(path.c_str(), &st), 0) << "the name on disk is the bytes given";
  EXPECT_EQ(st.st_size, 3);
  CZeFile in(ZePathToUtf16(path).c_str(), ZE_FILE_READ);
  ASSERT_TRUE(in.IsOpen());
  char back[3] = {};
  EXPECT_EQ(in.readBytes(back, 3, 1, 0), 3);
  EXPECT_EQ(std::string(back, 3), "abc");
}

}  // namespace

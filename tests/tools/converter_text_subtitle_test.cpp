// Text subtitles burnt in: styled ASS against the ffmpeg CLI's subtitles
// filter on the same pictures, SubRip and mov_text in the default style,
// and damaged tracks that still convert with what can be drawn.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

const char kStyles[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n"
    "ScaledBorderAndShadow: yes\n\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Bottom,DejaVu Sans,28,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,"
    "100,100,0,0,1,2,0,2,10,10,20,1\n"
    "Style: Top,DejaVu Sans,24,&H0000FFFF,&H000000FF,&H00000000,&H00000000,0,-1,0,0,"
    "100,100,0,0,1,2,0,8,10,10,20,1\n\n";
const char kEventsHead[] =
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

const int kWidth = 640, kHeight = 360;
const size_t kFrameBytes = size_t(kWidth) * kHeight * 3;

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Five seconds of picture (testsrc, or grey) with the subtitle file muxed
// in as its own format's track.
std::string clipWith(const std::string& name, const std::string& subtitleFile,
                     const std::string& subtitleCodec, bool grey,
                     const std::string& pixels = "yuv420p") {
  std::string clip = ZeTestOutputPath(name);
  std::string source = grey ? "color=c=gray:size=640x360:rate=25:duration=5"
                            : "testsrc=size=640x360:rate=25:duration=5";
  int status = -1;
  std::string out = ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i " + source + " -i " +
                                     ZeQuote(subtitleFile) + " -map 0:v -map 1:s -c:v libx264 " +
                                     "-crf 8 -pix_fmt " + pixels + " -c:s " + subtitleCodec + " " +
                                     ZeQuote(clip) + " 2>&1",
                                 &status);
  EXPECT_EQ(status, 0) << name << "\n" << out;
  return clip;
}

std::string assClip(const std::string& name, const std::string& header, const std::string& events,
                    bool grey, const std::string& pixels = "yuv420p") {
  std::string ass = ZeTestOutputPath(name + ".ass");
  writeText(ass, header + kEventsHead + events);
  return clipWith(name + ".mkv", ass, "copy", grey, pixels);
}

// verbose: with the library's warnings.
ZeCliRun burn(const std::string& clip, const std::string& out, bool verbose = false) {
  return ZeRunConverter(std::string(verbose ? "-v " : "") + "convert " + ZeQuote(clip) + " " + ZeQuote(out) +
                        " --burn-subtitles --progress none");
}

// The pictures numbered, as RGB, one after another.
std::vector<std::string> picturesOf(const std::string& video, const std::vector<int>& numbers) {
  std::string select;
  for (int n : numbers) select += (select.empty() ? "" : "+") + std::string("eq(n\\,") +
                                  std::to_string(n) + ")";
  std::string raw = ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(video) + " -vf \"select='" +
                                 select + "'\" -vsync 0 -f rawvideo -pix_fmt rgb24 -");
  std::vector<std::string> pictures;
  for (size_t at = 0; at + kFrameBytes <= raw.size(); at += kFrameBytes)
    pictures.push_back(raw.substr(at, kFrameBytes));
  return pictures;
}

int channelGap(const std::string& a, const std::string& b, size_t pixel) {
  int gap = 0;
  for (int c = 0; c < 3; ++c)
    gap = std::max(gap, std::abs(int(static_cast<unsigned char>(a[pixel * 3 + c])) -
                                 int(static_cast<unsigned char>(b[pixel * 3 + c]))));
  return gap;
}

// Pixels of the whole picture that differ by more than a quarter of the
// range in some channel: what a missing or misplaced line shows as, and
// what encoding noise hardly ever reaches.
int farPixels(const std::string& a, const std::string& b) {
  int far = 0;
  for (size_t p = 0; p < size_t(kWidth) * kHeight; ++p) far += channelGap(a, b, p) > 64;
  return far;
}

struct Pixel {
  int r, g, b;
};
Pixel at(const std::string& picture, int x, int y) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(picture.data()) +
                           (size_t(y) * kWidth + x) * 3;
  return {p[0], p[1], p[2]};
}

// Styled tracks against the CLI's libass rendering, whole picture in RGB:
// the pictures with a subtitle are as close to the CLI's as those without
// one (the encoders differ, so neither is exact). Pictures 10 and 118 have
// no subtitle; the others show one, two or all three lines. One source is
// 4:2:2, which the subtitles are not blended into directly.
TEST(ConverterTextSubtitles, StyledAssMatchesTheCliSubtitlesFilter) {
  const struct {
    const char* name;
    const char* events;
    const char* pixels = "yuv420p";
  } tracks[] = {
      {"styled_ass",
       "Dialogue: 0,0:00:00.50,0:00:02.00,Bottom,,0,0,0,,Bold bottom line\n"
       "Dialogue: 0,0:00:01.00,0:00:03.00,Top,,0,0,0,,Italic line at the top\n"
       "Dialogue: 0,0:00:02.50,0:00:04.00,Bottom,,0,0,0,,{\\pos(200,180)\\c&H00FF00&}Green "
       "placed line\n"},
      {"styled_ass_422",
       "Dialogue: 0,0:00:00.50,0:00:02.00,Bottom,,0,0,0,,Bold bottom line\n"
       "Dialogue: 0,0:00:01.00,0:00:04.00,Top,,0,0,0,,Italic line at the top\n",
       "yuv422p"},
      // DejaVu has no CJK: the characters come from the fallback font, or
      // show as boxes where the CLI draws them.
      {"cjk_ass", "Dialogue: 0,0:00:00.50,0:00:04.00,Bottom,,0,0,0,,日本語の字幕です 中文字幕\n"},
      // Syllables change from the secondary colour (red) to the primary one
      // as their time comes, the last one sweeping across.
      {"karaoke_ass",
       "Dialogue: 0,0:00:00.50,0:00:04.00,Bottom,,0,0,0,,{\\k40}Ka{\\k40}ra{\\k60}o{\\k60}ke "
       "{\\kf150}sweeping\n"},
  };
  const std::vector<int> plain = {10, 118}, shown = {30, 60, 70, 90};
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.name);
    std::string clip = assClip(track.name, kStyles, track.events, false, track.pixels);
    std::string ours = ZeTestOutputPath(std::string(track.name) + "_ours.mp4");
    ZeCliRun r = burn(clip, ours);
    ASSERT_EQ(r.status, 0) << r.output;
    std::string peer = ZeTestOutputPath(std::string(track.name) + "_peer.mp4");
    int status = -1;
    ZeRunCommand("ffmpeg -nostdin -v error -y -i " + ZeQuote(clip) + " -vf subtitles=" +
                     ZeQuote(clip) + " -c:v libx264 -crf 8 -pix_fmt yuv420p " + ZeQuote(peer),
                 &status);
    ASSERT_EQ(status, 0);
    std::vector<int> numbers = plain;
    numbers.insert(numbers.end(), shown.begin(), shown.end());
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> a = picturesOf(ours, numbers), b = picturesOf(peer, numbers),
                             source = picturesOf(clip, numbers);
    ASSERT_EQ(a.size(), numbers.size());
    ASSERT_EQ(b.size(), numbers.size());
    ASSERT_EQ(source.size(), numbers.size());
    int plainWorst = 0;
    for (size_t i = 0; i < numbers.size(); ++i)
      if (std::count(plain.begin(), plain.end(), numbers[i]))
        plainWorst = std::max(plainWorst, farPixels(a[i], b[i]));
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (std::count(plain.begin(), plain.end(), numbers[i])) continue;
      SCOPED_TRACE("picture " + std::to_string(numbers[i]));
      EXPECT_GT(farPixels(b[i], source[i]), 500) << "the CLI draws a line here";
      // A margin of 0.1 % of the picture for antialiased edges.
      EXPECT_LE(farPixels(a[i], b[i]), plainWorst + kWidth * kHeight / 1000);
    }
  }
}

// SubRip and mov_text in the default style: white text with a dark
// outline on a grey picture, in the bottom part, about 6 % of the picture
// high, for as long as the line lasts.
TEST(ConverterTextSubtitles, SubRipAndMovTextGetAnOutlinedDefaultStyle) {
  std::string srt = ZeTestOutputPath("outlined.srt");
  writeText(srt, "1\n00:00:00,500 --> 00:00:03,000\n<i>Italic</i> and <b>bold</b> words\n\n");
  const struct {
    const char* name;
    const char* codec;
  } clips[] = {{"outlined_srt.mkv", "srt"}, {"outlined_movtext.mp4", "mov_text"}};
  for (const auto& c : clips) {
    SCOPED_TRACE(c.name);
    std::string clip = clipWith(c.name, srt, c.codec, true);
    std::string ours = ZeTestOutputPath(std::string(c.name) + "_burnt.mp4");
    ZeCliRun r = burn(clip, ours);
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> pictures = picturesOf(ours, {40, 100});
    ASSERT_EQ(pictures.size(), 2u);
    int light = 0, dark = 0, top = kHeight, bottom = -1, later = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        Pixel p = at(pictures[0], x, y), q = at(pictures[1], x, y);
        if (std::max({p.r, p.g, p.b}) < 50) ++dark;
        if (std::min({p.r, p.g, p.b}) > 220) {
          ++light;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
        later += std::abs(q.r - 128) > 40;
      }
    EXPECT_GT(light, 300) << "white text";
    EXPECT_GT(dark, 300) << "a dark outline";
    EXPECT_GT(top, kHeight * 2 / 3) << "near the bottom";
    EXPECT_GT(bottom - top, kHeight * 3 / 100);
    EXPECT_LT(bottom - top, kHeight * 10 / 100);
    EXPECT_EQ(later, 0) << "nothing once the line has ended";
  }
}

// Tracks with faults convert, and the line that is sound is drawn (it
// shows from 1 s to 3 s, picture 50 on a grey picture).
TEST(ConverterTextSubtitles, DamagedTracksDrawWhatIsSound) {
  const std::string good = "Dialogue: 0,0:00:01.00,0:00:03.00,Bottom,,0,0,0,,Sound line\n";
  const std::string huge = "Dialogue: 0,0:00:01.00,0:00:03.00,Top,,0,0,0,," +
                           std::string(1 << 20, 'x') + "\n";
  std::string unknownFont = kStyles;
  unknownFont.replace(unknownFont.find("DejaVu Sans"), 11, "No Such Font Anywhere");
  const struct {
    const char* name;
    std::string header;
    std::string events;
    const char* warning;  // said once, or null
  } tracks[] = {
      {"damaged_header", "[Script Info]\nPlayResX: ten\n[V4+ Styles]\nFormat: Name, Font\n"
                         "Style: Bottom\n\x01\x02garbage\n\n", good, nullptr},
      {"unknown_font", unknownFont, good, nullptr},
      {"megabyte_line", kStyles, huge + good, "longer than 64 KiB"},
      {"overlapping", kStyles,
       good + "Dialogue: 0,0:00:00.50,0:00:04.00,Bottom,,0,0,0,,Overlapping line\n", nullptr},
      {"end_before_start", kStyles,
       "Dialogue: 0,0:00:02.00,0:00:00.50,Top,,0,0,0,,Backwards\n" + good, nullptr},
  };
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.name);
    std::string clip = assClip(track.name, track.header, track.events, true);
    std::string ours = ZeTestOutputPath(std::string(track.name) + "_burnt.mp4");
    ZeCliRun r = burn(clip, ours, true);
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 2000);
    if (track.warning) {
      size_t first = r.output.find(track.warning);
      EXPECT_NE(first, std::string::npos) << r.output.substr(0, 2000);
      EXPECT_EQ(r.output.find(track.warning, first + 1), std::string::npos);
    }
    std::vector<std::string> pictures = picturesOf(ours, {50});
    ASSERT_EQ(pictures.size(), 1u);
    int drawn = 0;
    for (int y = kHeight / 2; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) drawn += std::abs(at(pictures[0], x, y).g - 128) > 64;
    EXPECT_GT(drawn, 300) << "the sound line is drawn";
  }
}

}  // namespace

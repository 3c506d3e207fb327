// Text subtitle frames carry ASS events and their stream's styles: the
// file's own for ASS, the default style for SubRip, and the fonts a
// Matroska file attaches.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
#include "subtitles/subtitle_styles.h"
#include "support/test_paths.h"

namespace {

// The font is attached to the ASS clip and read again for its size, so that case fails on a
// machine without this file.
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Holds what must outlive the frame and the decoder: the texts are copied, and the shared pointer
// keeps the styles alive after firstEventOf has destroyed its decoder.
struct FirstEvent {
  std::string event, header;
  std::shared_ptr<const ZeSubtitleStyles> styles;
};

FirstEvent firstEventOf(const std::string& clip) {
  ZeInitialiduVizezIru();
  CZeDecoder decoder(ZeUtf8ToUtf16(clip).c_str());
  FirstEvent first;
  EXPECT_TRUE(decoder.SetSubtitleStreamIndex(0));
  EXPECT_TRUE(decoder.StartDecoder());
  ZePullEverything(decoder);
  // A null frame only counts as a try, not as the end. If no subtitle comes in 400 tries, the
  // result stays empty and its styles null, which the caller's checks report.
  for (int tries = 0; tries < 400; ++tries) {
    CZeSubtitleFrame* frame = decoder.GetNextSubtitleFrame();
    if (!frame) continue;
    // GetAssText may give null, which a std::string must not be built from.
    first.event = frame->GetAssText(0) ? frame->GetAssText(0) : "";
    first.header = frame->GetAssHeader() ? frame->GetAssHeader() : "";
    first.styles = frame->GetStyles();
    // The frame goes back to the decoder here, so everything needed from it is copied first.
    frame->SignalSemaSucceed();
    break;
  }
  return first;
}

TEST(DecodingThreaded, TextSubtitlesCarryAssEventsAndTheirStyles) {
  std::string srt = ZeTestOutputPath("styles.srt"), ass = ZeTestOutputPath("styles.ass");
  std::ofstream(srt) << "1\n00:00:00,500 --> 00:00:01,500\n<i>Slanted</i> <font color=\"#ff8000\">"
                        "warm</font>\nsecond row\n\n";
  std::ofstream(ass) << "[Script Info]\nScriptType: v4.00+\nPlayResY: 360\n\n[V4+ Styles]\n"
                        "Format: Name, Fontname, Fontsize, PrimaryColour, Bold\n"
                        "Style: Top,DejaVu Sans,24,&H0000FFFF,0\n\n[Events]\n"
                        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                        "Effect, Text\n"
                        "Dialogue: 0,0:00:00.50,0:00:01.50,Top,,0,0,0,,{\\b1}Own style\n";
  // The SubRip tags are expected as ASS overrides. ASS writes colours as blue, green, red, so
  // #ff8000 (red ff, green 80, blue 00) turns into &H0080ff&, and the line break turns into \N.
  const struct {
    const char* name;
    std::string input, extra;
    const char* event, *header;
    size_t fonts;
  } clips[] = {
      {"styles_srt.mkv", srt, "", "0,0,Default,,0,0,0,,{\\i1}Slanted{\\i0} {\\c&H0080ff&}warm{\\c}\\Nsecond row",
       "Style: Default,", 0},
      {"styles_ass.mkv", ass,
       std::string(" -attach ") + kFont + " -metadata:s:t mimetype=application/x-truetype-font",
       ",0,Top,,0,0,0,,{\\b1}Own style", "Style: Top,DejaVu Sans,24", 1},
  };
  for (const auto& c : clips) {
    SCOPED_TRACE(c.name);
    std::string clip = ZeTestOutputPath(c.name);
    int status = -1;
    // The subtitles are copied into the clip unconverted, so the ASS form of the SubRip text comes
    // from the decoder under test.
    ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i color=size=64x48:rate=25:duration=2 -i '" +
                     c.input + "' -map 0:v -map 1:s -c:v mpeg4 -c:s copy" + c.extra + " '" + clip + "'",
                 &status);
    ASSERT_EQ(status, 0);
    FirstEvent first = firstEventOf(clip);
    EXPECT_NE(first.event.find(c.event), std::string::npos) << first.event;
    EXPECT_NE(first.header.find(c.header), std::string::npos) << first.header;
    ASSERT_TRUE(first.styles);
    // This has to stop the test on a mismatch, because fonts[0] is read next.
    ASSERT_EQ(first.styles->fonts.size(), c.fonts);
    if (c.fonts) {
      // ffmpeg names an attachment after the last part of its path.
      EXPECT_EQ(first.styles->fonts[0].name, "DejaVuSans.ttf");
      // Opened at its end, the stream's position is the file's size, which the attached data must
      // match.
      std::ifstream font(kFont, std::ios::binary | std::ios::ate);
      EXPECT_EQ(first.styles->fonts[0].data.size(), static_cast<size_t>(font.tellg()));
    }
  }
}

}  // namespace

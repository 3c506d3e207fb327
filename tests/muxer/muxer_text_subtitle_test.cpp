// Text subtitle tracks (ASS, SubRip, mov_text) written from ASS events and
// read back by FFmpeg: codec, styles, markup and event times.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/frames/subtitle_frame.h>

#include "muxer_test_helpers.h"
#include "support/log_capture.h"
#include "support/case_name.h"

namespace {

// Two styles that differ in font, size, weight, colour and alignment, so a lost or replaced header
// can be told apart. ASS colours run alpha, blue, green, red, which makes Sign's &H0000FF00 opaque
// green.
const char kStyledHeader[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,"
    "1,2,0,2,10,10,10,1\n"
    "Style: Sign,DejaVu Serif,24,&H0000FF00,&H00FFFFFF,&H00000000,&H80000000,-1,0,0,0,100,100,0,0,"
    "1,2,0,8,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// One ASS event shown from startMs for durationMs.
void fillEvent(CZeSubtitleFrame& frame, int64_t startMs, int64_t durationMs, const std::string& event) {
  // The test reuses one frame for its events, so the previous rectangles must be released before
  // the pointers are overwritten.
  frame.ReleaseSubtitle();
  AVSubtitle* s = frame.GetSubtitle();
  // The caller's milliseconds become microseconds for pts, while the display end stays in
  // milliseconds. With a display start of 0, pts is itself the moment the event appears.
  s->pts = startMs * 1000;
  s->start_display_time = 0;
  s->end_display_time = static_cast<uint32_t>(durationMs);
  s->num_rects = 1;
  s->rects = static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*)));
  s->rects[0] = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
  s->rects[0]->type = SUBTITLE_ASS;
  // The record gets its own copy, because FFmpeg frees this string along with the rectangle and a
  // literal must not be freed.
  s->rects[0]->ass = av_strdup(event.c_str());
}

struct TextCase {
  ZeCodecID codec;
  ZeMuxerID muxer;
  const char* name;
  const char* codecName;
  const char* readBack;  // what FFmpeg's reader gives of the track in ASS form
};

class ZeMuxerTextSubtitles : public ::testing::TestWithParam<TextCase> {
protected:
  void SetUp() override { ZeInitialiduVizezIru(); }
};

// The text follows FFmpeg's ASS packet layout: read order, layer, style, name, three margins,
// effect, then the words. It carries no times, so these stand beside it. Entries must be sorted by
// startMs, as the writing loop stops at the first one not yet due.
struct Event {
  int64_t startMs, durationMs;
  const char* text;
};

// Two of the events start together: an MP4 track shows them as one sample.
const Event kEvents[] = {{1000, 1500, "0,0,Default,,0,0,0,,{\\i1}Italic line{\\i0}"},
                         {3000, 1000, "1,0,Sign,,0,0,0,,Top sign"},
                         {3000, 1000, "2,0,Default,,0,0,0,,Dialogue"},
                         {5200, 600, "3,0,Default,,0,0,0,,Last"}};

std::vector<std::pair<double, double>> packetTimes(const std::string& path) {
  std::string out = ZeRunCommand("ffprobe -v error -select_streams s:0 -show_entries "
                                 "packet=pts_time,duration_time -of csv=p=0 '" + path + "' 2>/dev/null");
  std::istringstream lines(out);
  std::vector<std::pair<double, double>> times;
  for (std::string line; std::getline(lines, line);) {
    double pts = 0, duration = 0;
    // Lines lacking a numeric time or duration are dropped, so a packet without either does not
    // appear in the result.
    if (sscanf(line.c_str(), "%lf,%lf", &pts, &duration) == 2) times.push_back({pts, duration});
  }
  return times;
}

TEST_P(ZeMuxerTextSubtitles, WritesEventsWithTheirTimesAndStyles) {
  const TextCase& c = GetParam();
  ZeTestVideo v;
  v.codec = ZE_CODEC_MPEG4;
  auto profile = ZeMakeProfile(c.muxer, &v, nullptr, c.codec);
  std::string path = ZeTestOutputPath(std::string("text_") + c.name +
                                      ZeUtf16ToUtf8(profile->getMuxerExtension()));
  {
    ZeLogCapture log;
    // The ASS header is the last constructor argument, so the defaults before it have to be
    // spelled out.
    CZeMuxer muxer(ZeWide(path).c_str(), profile.get(), ZeEncoderTuning(), ZeOutputTags(), ZeStreamCopies(),
                   kStyledHeader);
    ASSERT_TRUE(muxer.isMuxerOK());
    CZeVideoFrame picture(176, 144, ZE_PIX_FMT_YUV420P);
    CZeSubtitleFrame subtitle;
    size_t next = 0;
    // 150 pictures of 40 ms make 6 s, which outlasts the final event's end at 5.8 s.
    for (int i = 0; i < 150; ++i) {
      picture.SetDisplayFormat(176, 144, ZE_PIX_FMT_YUV420P);
      ZePaintPattern(picture, i);
      ASSERT_EQ(muxer.writeVideoFrame(&picture), 1);
      // Writes each event once the video clock reaches its start. At picture 75, or 3000 ms, both
      // events that start there go out in the same pass; the last follows at picture 130.
      for (; next < std::size(kEvents) && kEvents[next].startMs <= i * 40; ++next) {
        fillEvent(subtitle, kEvents[next].startMs, kEvents[next].durationMs, kEvents[next].text);
        EXPECT_EQ(muxer.writeSubpFrame(&subtitle), 1);
      }
    }
    EXPECT_TRUE(muxer.finishMuxer());
    // The message after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().message;
  }
  EXPECT_EQ(ZeProbe(path, "s:0", "codec_name"), c.codecName);
  auto times = packetTimes(path);
  std::vector<std::pair<double, double>> expected = {{1.0, 1.5}, {3.0, 1.0}, {5.2, 0.6}};
  // Matroska keeps the two 3.0 s events as separate packets, giving four expected entries;
  // mov_text keeps the merged three.
  if (c.codec != ZE_CODEC_MOV_TEXT) expected.insert(expected.begin() + 1, {3.0, 1.0});
  // MP4 ends each sample with an empty one; only the events count here.
  std::vector<std::pair<double, double>> events;
  for (const auto& t : times) {
    bool isEventStart = false;
    // Matching on start times filters out the empty samples, which begin where events end, at 2.5
    // s and 4.0 s, and so match no expected start. New events must keep such gaps for this to
    // work. The 1.5 ms tolerance allows for rounding to container time units.
    for (const auto& e : expected) isEventStart |= fabs(t.first - e.first) < 0.0015;
    if (isEventStart) events.push_back(t);
  }
  // Stops here on a mismatch, since the loop below indexes events by the size of expected.
  ASSERT_EQ(events.size(), expected.size()) << ZeRunCommand("ffprobe -v error -show_packets -select_streams s '" + path + "'");
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(events[i].first, expected[i].first, 0.0015) << i;
    EXPECT_NEAR(events[i].second, expected[i].second, 0.0015) << i;
  }
  // Converting the track back to ASS lets one set of text searches serve the three codecs. What
  // c.readBack looks for differs: the Sign style line for ASS, the italic markup for the other
  // two.
  std::string ass = ZeRunCommand("ffmpeg -v error -i '" + path + "' -map 0:s:0 -f ass - 2>/dev/null");
  EXPECT_NE(ass.find(c.readBack), std::string::npos) << ass;
  EXPECT_NE(ass.find("Top sign"), std::string::npos) << ass;
  EXPECT_NE(ass.find("Dialogue"), std::string::npos) << ass;
  // Events that start together stay on lines of their own.
  EXPECT_EQ(ass.find("Top signDialogue"), std::string::npos) << ass;
}

INSTANTIATE_TEST_SUITE_P(
    TextCodecs, ZeMuxerTextSubtitles,
    ::testing::Values(
        // The styles travel in the track's private data.
        TextCase{ZE_CODEC_ASS, ZE_MUXER_MKV, "ass", "ass", "Style: Sign,DejaVu Serif,24,&H0000FF00"},
        TextCase{ZE_CODEC_SUBRIP, ZE_MUXER_MKV, "subrip", "subrip", "{\\i1}Italic line{\\i0}"},
        TextCase{ZE_CODEC_MOV_TEXT, ZE_MUXER_MP4, "mov_text", "mov_text", "{\\i1}Italic line"}),
    ZeNameOfCase());

}  // namespace

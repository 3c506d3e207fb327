// DVD bitmap subtitles burnt into the picture, against the ffmpeg CLI's
// overlay of the same subtitles: same colours, same times.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/dvd_subtitles.h"
#include "support/test_paths.h"
#include "tools/converter_cli.h"

namespace {

// Five seconds of a DVD-sized picture with two cues: 0.0 to 0.5 s, and 1.0
// to 4.0 s (longer than a subtitle without an end is shown).
std::string dvdSubtitleClip(const std::string& name, bool palette,
                            const std::vector<ZeDvdCue>& cues = {{0.0, 0.5}, {1.0, 4.0}}) {
  std::string base = ZeTestOutputPath(name + "_subs");
  EXPECT_TRUE(ZeWriteVobSub(base, cues, palette));
  std::string clip = ZeTestOutputPath(name);
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x480:rate=25:duration=5 -i " +
                   ZeQuote(base + ".idx") + " -map 0:v -map 1:s -c:v mpeg2video -q:v 2 -c:s copy " +
                   ZeQuote(clip),
               &status);
  EXPECT_EQ(status, 0) << name;
  return clip;
}

using Rgb = std::array<double, 3>;

// The mean colour of a patch of the picture shown at seconds.
Rgb patchColour(const std::string& video, double seconds, int x0, int y0, int w, int h) {
  std::string raw = ZeRunCommand("ffmpeg -nostdin -v error -i " + ZeQuote(video) + " -ss " +
                                 std::to_string(seconds) +
                                 " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  Rgb mean = {0, 0, 0};
  if (raw.size() != 720u * 480 * 3) return {-1000, -1000, -1000};
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c) mean[c] += static_cast<unsigned char>(raw[(y * 720 + x) * 3 + c]);
  for (double& v : mean) v /= w * h;
  return mean;
}

std::string text(const Rgb& c) {
  return "(" + std::to_string(int(c[0])) + "," + std::to_string(int(c[1])) + "," +
         std::to_string(int(c[2])) + ")";
}

// Writes the ffmpeg CLI's overlay of cliSource's subtitles to *reference
// and ours of source's to *burnt.
bool overlayBothWays(const std::string& source, const std::string& cliSource,
                     const std::string& name, std::string* reference, std::string* burnt) {
  *reference = ZeTestOutputPath(name + "_overlay.mp4");
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -i " + ZeQuote(cliSource) +
                   " -filter_complex '[0:v][0:s]overlay' -c:v libx264 -crf 12 -pix_fmt yuv420p " +
                   ZeQuote(*reference),
               &status);
  EXPECT_EQ(status, 0) << name;
  *burnt = ZeTestOutputPath(name + "_burnt.mp4");
  ZeCliRun r = ZeRunConverter("convert " + ZeQuote(source) + " " + ZeQuote(*burnt) +
                              " --burn-subtitles --size 720x480 --progress none");
  EXPECT_EQ(r.status, 0) << name << "\n" << r.output;
  return status == 0 && r.status == 0;
}

// The burnt box shows the palette's colours (white fill, black outline for
// the usual palette; the decoder's own when the track names none) while a
// cue is shown, for as long as the cue says, and nothing after it ends.
TEST(ConverterSubtitles, BurntDvdSubtitlesMatchTheCliOverlay) {
  const struct {
    const char* name;
    bool palette;
  } clips[] = {{"dvdsub_palette.mkv", true}, {"dvdsub_no_palette.mkv", false}};
  const struct {
    const char* part;
    int x, y, w, h;
  } patches[] = {
      {"fill", kZeDvdBoxX + 40, kZeDvdBoxY + 10, 120, 20},
      {"outline", kZeDvdBoxX, kZeDvdBoxY + 10, kZeDvdOutline, 20},
  };
  // Inside the first cue, early and late in the second, after both.
  const double times[] = {0.2, 1.5, 3.5, 4.5};
  for (const auto& clip : clips) {
    std::string source = dvdSubtitleClip(clip.name, clip.palette);
    std::string reference, burnt;
    ASSERT_TRUE(overlayBothWays(source, source, clip.name, &reference, &burnt));
    for (double t : times) {
      for (const auto& patch : patches) {
        Rgb theirs = patchColour(reference, t, patch.x, patch.y, patch.w, patch.h);
        Rgb ours = patchColour(burnt, t, patch.x, patch.y, patch.w, patch.h);
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(ours[c], theirs[c], 30) << clip.name << " at " << t << " s, " << patch.part
                                              << ": ours " << text(ours) << ", theirs " << text(theirs);
      }
    }
    if (clip.palette) {
      Rgb fill = patchColour(reference, 1.5, patches[0].x, patches[0].y, patches[0].w, patches[0].h);
      Rgb outline = patchColour(reference, 1.5, patches[1].x, patches[1].y, patches[1].w, patches[1].h);
      for (int c = 0; c < 3; ++c) {
        EXPECT_GT(fill[c], 220) << clip.name << ": the usual palette fills white";
        EXPECT_LT(outline[c], 60) << clip.name << ": and outlines black";
      }
    }
  }
}

// A subtitle gives way to the next one from the next one's start, even
// before its own end, and one without an end stays up until the next one.
// The second cue's box sits higher, so the two can be told apart. The CLI
// does not show a cue without an end at all, so its overlay of that clip
// is made from the same cues with the first ending where the next begins.
TEST(ConverterSubtitles, BurntDvdSubtitleGivesWayToTheNextOne) {
  const int kHigh = kZeDvdBoxY - 100;
  struct Moment {
    double seconds;
    bool low, high;  // which box shows
  };
  const struct {
    const char* name;
    std::vector<ZeDvdCue> cues;
    std::vector<ZeDvdCue> cliCues;  // when the CLI is shown other cues
    std::vector<Moment> moments;
  } clips[] = {
      {"dvdsub_overlapping.mkv",
       {{0.5, 4.0}, {1.5, 3.0, kHigh}},
       {},
       {{1.0, true, false}, {2.0, false, true}, {2.8, false, true}, {3.5, false, false}}},
      {"dvdsub_open_end.mkv",
       {{0.5, -1}, {3.0, 4.0, kHigh}},
       {{0.5, 3.0}, {3.0, 4.0, kHigh}},
       {{1.0, true, false}, {2.8, true, false}, {3.5, false, true}, {4.5, false, false}}},
  };
  for (const auto& clip : clips) {
    std::string source = dvdSubtitleClip(clip.name, true, clip.cues);
    std::string cliSource = source;
    if (!clip.cliCues.empty())
      cliSource = dvdSubtitleClip(std::string("cli_") + clip.name, true, clip.cliCues);
    std::string reference, burnt;
    ASSERT_TRUE(overlayBothWays(source, cliSource, clip.name, &reference, &burnt));
    for (const Moment& m : clip.moments) {
      const struct {
        const char* box;
        int y;
        bool shown;
      } boxes[] = {{"low", kZeDvdBoxY, m.low}, {"high", kHigh, m.high}};
      for (const auto& box : boxes) {
        Rgb theirs = patchColour(reference, m.seconds, kZeDvdBoxX + 40, box.y + 10, 120, 20);
        Rgb ours = patchColour(burnt, m.seconds, kZeDvdBoxX + 40, box.y + 10, 120, 20);
        // The white fill, or the test picture beneath it.
        bool white = theirs[0] > 220 && theirs[1] > 220 && theirs[2] > 220;
        EXPECT_EQ(white, box.shown) << clip.name << " at " << m.seconds << " s, " << box.box
                                    << " box in the CLI's overlay: " << text(theirs);
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(ours[c], theirs[c], 30) << clip.name << " at " << m.seconds << " s, "
                                              << box.box << " box: ours " << text(ours)
                                              << ", theirs " << text(theirs);
      }
    }
  }
}

}  // namespace

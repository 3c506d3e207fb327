// DVD bitmap subtitles as VobSub files (.idx and .sub), for fixtures the
// ffmpeg CLI then muxes with a picture.
#pragma once

#include <string>
#include <vector>

// The box every cue shows: at (kZeDvdBoxX, kZeDvdBoxY) of a 720x480 picture
// unless the cue moves it down or up,
// filled with pixel value 1 and outlined 4 pixels wide with value 2, both
// opaque; the palette maps them to entries 1 (white) and 2 (black), as the
// usual DVD palette does.
constexpr int kZeDvdBoxX = 260, kZeDvdBoxY = 400, kZeDvdBoxWidth = 200, kZeDvdBoxHeight = 40;
constexpr int kZeDvdOutline = 4;

struct ZeDvdCue {
  double start;  // seconds
  double end;    // seconds; the subpicture's stop command, none when negative
  int y = kZeDvdBoxY;  // the box's top row
};

// Writes base + ".idx" and base + ".sub"; without palette the index names
// none, and decoders fall back to their own. False when a file cannot be
// written.
bool ZeWriteVobSub(const std::string& base, const std::vector<ZeDvdCue>& cues, bool palette = true);

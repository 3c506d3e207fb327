// What a text subtitle stream's events need to be drawn: the ASS styles
// header they refer to and the fonts the file carries for them. Made once
// per stream and shared by every subtitle frame of that stream.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;

struct ZeAttachedFont {
  std::string name;
  std::vector<char> data;
};

struct ZeSubtitleStyles {
  std::string header;  // [Script Info] and [V4+ Styles], NUL-free
  std::vector<ZeAttachedFont> fonts;
};

// The styles of the text subtitle stream decoded by context in file:
// the decoder's own header for ASS/SSA, the default style for SubRip, plain
// text and mov_text (a white face with a black outline sized on the picture
// height, which is what readers of those tracks expect), and every font
// attachment of the file. Null when memory runs out.
std::shared_ptr<const ZeSubtitleStyles> ZeMakeSubtitleStyles(const AVFormatContext* file,
                                                              const AVCodecContext* context);

// The header used for tracks that bring no styles of their own.
const std::string& ZeDefaultAssHeader();

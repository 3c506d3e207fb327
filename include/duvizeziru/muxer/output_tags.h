// What a muxer writes into its file beside the pictures and sound: the
// file's tags, each stream's language and title, and chapters. Texts are
// UTF-8; chapter times are 100 ns units on the output's timeline.
#pragma once

#include <string>

#include <duvizeziru/decoder/file_tags.h>

struct ZeOutputStreamTags {
  std::string language;  // ISO 639 as tagged; empty for none
  std::string title;
};

struct ZeOutputTags {
  ZeTagList file;
  ZeOutputStreamTags video, audio, subtitle;
  std::vector<ZeChapterMark> chapters;  // containers without chapters leave them out
};

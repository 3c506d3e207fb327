// What a file tells about itself beside its streams: its own tags (title,
// artist, creation time...) and its chapters. Texts are UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One chapter; times in 100 ns units on the decoder's timeline (from the
// file's time origin, as frame times count).
struct ZeChapterMark {
  long long start = 0;
  long long end = 0;
  std::string title;  // empty when untitled
};

using ZeTagList = std::vector<std::pair<std::string, std::string>>;

struct ZeFileTags {
  // The container's tags as the file has them, in file order, leaving out
  // those that describe the program that wrote it (they would be wrong in a
  // converted file).
  ZeTagList tags;
  std::vector<ZeChapterMark> chapters;  // in time order
};

// The titles of a DVD-Video disc: an .iso image, a folder holding VIDEO_TS,
// the VIDEO_TS folder itself or its VIDEO_TS.IFO. Read from the disc's IFO
// files; no video is decoded.
#pragma once

#include <string>
#include <vector>

#include <duvizeziru/core/export.h>

// One audio or subtitle track as the title's IFO describes it.
struct ZeDiscTrack {
  std::string languageCode;  // ISO 639-1 ("en"); "" when the disc names none
  std::string language;      // "English"; "Unknown" when the disc names none
  std::string format;        // audio: "AC-3", "DTS", "LPCM", "MPEG"; subtitles: "VobSub"
  int channels = 0;          // audio only
  std::string name;          // what a stream list shows: "English AC-3 5.1"
};

struct ZeDiscTitle {
  int index = 0;  // from 1, as the disc numbers its titles
  double lengthSeconds = 0;
  int angles = 1;
  std::vector<double> chapterSeconds;  // each chapter's length, in order
  std::vector<ZeDiscTrack> audio;
  std::vector<ZeDiscTrack> subtitles;
};

// Which part of a disc a decoder reads: title 0 is the main (longest) title;
// chapters count from 1, 0 for the title's first or last.
struct ZeTitleChoice {
  int title = 0;
  int firstChapter = 0;
  int lastChapter = 0;
};

// Whether path names a DVD-Video disc in one of the forms above (an .iso
// file is taken as one by its name; whether it holds a disc shows on reading).
ZE_EXPORT bool ZeIsDiscPath(const std::string& path);

// The disc's titles into *titles; false with one sentence in error when path
// is no readable DVD-Video disc ("the disc's IFO files are damaged"). Any
// thread.
ZE_EXPORT bool ZeReadDiscTitles(const std::string& path, std::vector<ZeDiscTitle>* titles,
                                std::string* error);

// The index of the longest title (the first of equals); 0 for none.
ZE_EXPORT int ZeMainDiscTitle(const std::vector<ZeDiscTitle>& titles);

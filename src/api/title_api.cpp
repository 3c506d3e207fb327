// The C view of a disc's titles.
#include <duvizeziru/api/title_api.h>

#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include <duvizeziru/api/last_error.h>
#include <duvizeziru/input/disc_titles.h>

#include "api/c_text.h"
#include "api/thread_texts.h"

// Owns the titles read from one disc; pointers that titleOf gives out lead into this vector and
// end with the list.
struct ZeTitleList {
  std::vector<ZeDiscTitle> titles;
};

namespace {

// Titles are counted from 1: in a list of three, title 1 is element 0, while 0 and 4 give null.
const ZeDiscTitle* titleOf(const ZeTitleList* list, int32_t title) {
  if (!list || title < 1 || title > static_cast<int32_t>(list->titles.size())) return nullptr;
  return &list->titles[static_cast<size_t>(title - 1)];
}

// Copies what the caller's struct has room for, keeping its structSize.
template <typename Record>
int32_t fill(const Record& full, Record* out) {
  // The caller must have set structSize, and it has to cover at least the size field itself.
  if (!out || out->structSize < sizeof(uint32_t)) return 0;
  // Saved first because the copy overwrites the field with the full size; it is put back
  // afterwards.
  uint32_t room = out->structSize;
  // A caller built with a shorter struct, say 16 bytes, gets just the first 16; one with a longer
  // struct keeps its extra bytes untouched. This works only while new fields are added at the end.
  memcpy(out, &full, std::min<size_t>(room, sizeof(full)));
  out->structSize = room;
  return 1;
}

// Tracks are counted from 0, unlike titles and chapters. A null vector stands for a title that was
// not found and gives 0.
int32_t fillTrack(const std::vector<ZeDiscTrack>* tracks, int32_t track, ZeTitleTrack* out) {
  if (!tracks || track < 0 || track >= static_cast<int32_t>(tracks->size())) return 0;
  const ZeDiscTrack& t = (*tracks)[static_cast<size_t>(track)];
  ZeTitleTrack full;
  // Clears padding and the unused ends of the text arrays too, since fill copies raw bytes to the
  // caller.
  memset(&full, 0, sizeof(full));
  full.structSize = sizeof(full);
  full.channels = t.channels;
  ZeCopyTextOut(t.languageCode, full.language, sizeof(full.language));
  ZeCopyTextOut(t.format, full.format, sizeof(full.format));
  ZeCopyTextOut(t.name, full.name, sizeof(full.name));
  return fill(full, out);
}

}  // namespace

int32_t ZeIsDiscPathUtf8(const char* utf8Path) { return utf8Path && ZeIsDiscPath(utf8Path) ? 1 : 0; }

ZeTitleList* ZeOpenTitleList(const char* utf8Path) {
  ZeClearLastError();
  if (!utf8Path || !*utf8Path) {
    ZeSetLastError("no path given");
    return nullptr;
  }
  ZeTitleList* list = new (std::nothrow) ZeTitleList();
  std::string error;
  if (!list) {
    ZeSetLastError("out of memory");
  } else if (!ZeReadDiscTitles(utf8Path, &list->titles, &error)) {
    // The reason is stored before the list is deleted, and the caller gets null, never a partly
    // read list.
    ZeSetLastError("cannot read '" + std::string(utf8Path) + "': " + error);
    delete list;
    list = nullptr;
  }
  return list;
}

void ZeFreeTitleList(ZeTitleList* list) { delete list; }

int32_t ZeTitleCount(const ZeTitleList* list) {
  return list ? static_cast<int32_t>(list->titles.size()) : 0;
}

// For a null list the answer is 0, which titleOf accepts as no title.
int32_t ZeMainTitle(const ZeTitleList* list) { return list ? ZeMainDiscTitle(list->titles) : 0; }

int32_t ZeGetTitleInfo(const ZeTitleList* list, int32_t title, ZeTitleInfo* info) {
  const ZeDiscTitle* t = titleOf(list, title);
  if (!t) return 0;
  ZeTitleInfo full;
  memset(&full, 0, sizeof(full));
  full.structSize = sizeof(full);
  full.index = t->index;
  full.lengthSeconds = t->lengthSeconds;
  full.chapters = static_cast<int32_t>(t->chapterSeconds.size());
  full.angles = t->angles;
  full.audioTracks = static_cast<int32_t>(t->audio.size());
  full.subtitleTracks = static_cast<int32_t>(t->subtitles.size());
  // The main title is worked out from the whole list at each call, not stored with the title.
  full.isMain = t->index == ZeMainDiscTitle(list->titles);
  return fill(full, info);
}

double ZeGetTitleChapterSeconds(const ZeTitleList* list, int32_t title, int32_t chapter) {
  const ZeDiscTitle* t = titleOf(list, title);
  // Chapters count from 1. A missing one gives -1, as 0 could be a real number of seconds.
  if (!t || chapter < 1 || chapter > static_cast<int32_t>(t->chapterSeconds.size())) return -1;
  return t->chapterSeconds[static_cast<size_t>(chapter - 1)];
}

int32_t ZeGetTitleAudioTrack(const ZeTitleList* list, int32_t title, int32_t track, ZeTitleTrack* out) {
  const ZeDiscTitle* t = titleOf(list, title);
  // A missing title is passed on as a null vector, so fillTrack handles both failures.
  return fillTrack(t ? &t->audio : nullptr, track, out);
}

int32_t ZeGetTitleSubtitleTrack(const ZeTitleList* list, int32_t title, int32_t track,
                                ZeTitleTrack* out) {
  const ZeDiscTitle* t = titleOf(list, title);
  return fillTrack(t ? &t->subtitles : nullptr, track, out);
}

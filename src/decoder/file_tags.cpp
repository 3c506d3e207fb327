// The file's own tags and chapters, for a conversion to carry over.
#include <duvizeziru/decoder/file_tags.h>

#include <strings.h>

#include <algorithm>

#include <duvizeziru/decoder/decoder.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/av_time.h"
#include "decoder/decoder_state.h"
#include "decoder/media_input.h"

namespace {

// Tags naming the program or the container brand of the source: a
// converted file is written by another program into its own container.
bool describesTheWriter(const char* key) {
  // Case is ignored, so a tag written as ENCODER is left out like encoder.
  for (const char* writer : {"encoder", "encoded_by", "major_brand", "minor_version", "compatible_brands"})
    if (strcasecmp(key, writer) == 0) return true;
  return false;
}

long long toUnits(int64_t t, AVRational timeBase) {
  return ZeToTimeUnits(t, timeBase, ZeRounding::Nearest);
}

}  // namespace

// Everything is gathered in a local and moved to out at the very end, so a false result, even from
// memory running out halfway, leaves out as it was.
bool CZeDecoder::GetFileTags(ZeFileTags* out) {
  const AVFormatContext* format = m_state->m_input ? m_state->m_input->Format() : nullptr;
  if (!format || !out) return false;
  try {
    ZeFileTags tags;
    const AVDictionaryEntry* entry = nullptr;
    // Handing the previous entry back makes the search go on after it.
    while ((entry = av_dict_get(format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
      if (!describesTheWriter(entry->key)) tags.tags.emplace_back(entry->key, entry->value);
    const long long origin = GetTimeOrigin();
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
      const AVChapter* c = format->chapters[i];
      // A chapter of no length is kept; one that ends before it starts is dropped.
      if (!c || c->end < c->start) continue;
      ZeChapterMark mark;
      // Each chapter has its own time base. With an origin of 2 s, a chapter starting at 12 s is
      // given as 10 s.
      mark.start = toUnits(c->start, c->time_base) - origin;
      mark.end = toUnits(c->end, c->time_base) - origin;
      if (const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0))
        mark.title = title->value;
      tags.chapters.push_back(std::move(mark));
    }
    // Stable, so chapters that start together keep the file's order.
    std::stable_sort(tags.chapters.begin(), tags.chapters.end(),
                     [](const ZeChapterMark& a, const ZeChapterMark& b) { return a.start < b.start; });
    *out = std::move(tags);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

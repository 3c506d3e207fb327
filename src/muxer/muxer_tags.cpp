// The file's tags, the streams' languages and titles and the chapters,
// set before the header is written: most containers write them there.
#include "muxer/muxer_tags.h"

#include <new>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <duvizeziru/core/types.h>

#include "core/av_time.h"

namespace {

void setTag(AVDictionary** tags, const std::string& key, const std::string& value) {
  if (!key.empty() && !value.empty()) av_dict_set(tags, key.c_str(), value.c_str(), 0);
}

void setStreamTags(AVStream* stream, const ZeOutputStreamTags& tags) {
  if (!stream) return;
  setTag(&stream->metadata, "language", tags.language);
  setTag(&stream->metadata, "title", tags.title);
}

// FFmpeg has no public call that adds a chapter to an output; the format
// context owns what is put in its list and frees it with the context.
void addChapter(AVFormatContext* format, const ZeChapterMark& mark, int64_t id) {
  AVChapter* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
  if (!chapter) return;
  chapter->id = id;
  chapter->time_base = ZeTimeUnitsBase();
  chapter->start = mark.start;
  chapter->end = mark.end;
  setTag(&chapter->metadata, "title", mark.title);
  // av_dynarray_add counts in an int and frees the list when it cannot grow.
  AVChapter** grown = static_cast<AVChapter**>(
      av_realloc_array(format->chapters, format->nb_chapters + 1, sizeof(AVChapter*)));
  if (!grown) {
    av_dict_free(&chapter->metadata);
    av_free(chapter);
    return;
  }
  grown[format->nb_chapters] = chapter;
  format->chapters = grown;
  ++format->nb_chapters;
}

}  // namespace

void ZeApplyOutputTags(AVFormatContext* format, AVStream* const streams[3], const ZeOutputTags& tags) {
  if (!format) return;
  for (const auto& tag : tags.file) setTag(&format->metadata, tag.first, tag.second);
  setStreamTags(streams[0], tags.video);
  setStreamTags(streams[1], tags.audio);
  setStreamTags(streams[2], tags.subtitle);
  int64_t id = 1;
  for (const ZeChapterMark& mark : tags.chapters) addChapter(format, mark, id++);
}

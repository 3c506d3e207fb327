/*
 * Lists the streams of an input by making the decoder choose each one in turn and reading what it
 * then reports. One table of member pointers lets a single loop serve video, audio and subtitles.
 * File indexes that no kind has claimed are added as unknown streams, and the list is then sorted
 * by file index. The decoder's selection changes while this runs and is put back after each kind.
 */
#include "conversion/stream_report.h"

#include <algorithm>
#include <set>

#include <duvizeziru/core/text.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/decoder/decoder.h>

namespace {

std::string text(const ZeWChar* s) { return s ? ZeUtf16ToUtf8(s) : std::string(); }

void readVideo(CZeDecoder& d, StreamReport& r) {
  r.codec = text(d.GetVideoCodecName());
  r.width = d.GetVideoCodecWidth();
  r.height = d.GetVideoCodecHeight();
  r.displayWidth = d.GetVideoDisplayWidth();
  // The exact rate, from the frame duration (the library's own rate reads
  // 29.0 for 29.97 material).
  long long duration = d.GetVideoFrameDuration();
  // With units of 100 ns a frame duration of 333667 gives 29.97. Without a duration the library's
  // rate is the fallback.
  r.frameRate = duration > 0 ? double(ZE_TIME_UNITS_PER_SECOND) / duration : d.GetVideoFrameRate();
  r.interlaced = d.IsinterlaceEncoded();
}

void readAudio(CZeDecoder& d, StreamReport& r) {
  r.codec = text(d.GetAudioCodecName());
  r.sampleRate = d.GetAudioSampleRate();
  r.channels = d.GetAudioSampleChannel();
  r.sampleFormat = SampleFormatName(d.GetAudioSampleFormat());
}

// The decoder calls for one kind. count, name, choose and chosenIndex work with positions within
// the kind, while fileIndex gives the place in the file of the stream chosen at the time, so it
// must be called after choose.
struct KindOps {
  ZeStreamKind id;
  const char* type;
  int (CZeDecoder::*count)();
  const ZeWChar* (CZeDecoder::*name)(int);
  int (CZeDecoder::*chosenIndex)();
  int (CZeDecoder::*fileIndex)();
  bool (CZeDecoder::*choose)(int);
  void (*read)(CZeDecoder&, StreamReport&);
};

void readSubtitle(CZeDecoder& d, StreamReport& r) { r.codec = text(d.GetSubtitleCodecName()); }

const KindOps kKinds[] = {
    {ZE_STREAM_KIND_VIDEO, "video", &CZeDecoder::GetVideoStreamCount, &CZeDecoder::GetVideoStreamName,
     &CZeDecoder::GetVideoStreamIndex, &CZeDecoder::GetVideoStreamFileIndex,
     &CZeDecoder::SetVideoStreamIndex, readVideo},
    {ZE_STREAM_KIND_AUDIO, "audio", &CZeDecoder::GetAudioStreamCount, &CZeDecoder::GetAudioStreamName,
     &CZeDecoder::GetAudioStreamIndex, &CZeDecoder::GetAudioStreamFileIndex,
     &CZeDecoder::SetAudioStreamIndex, readAudio},
    {ZE_STREAM_KIND_SUBTITLE, "subtitle", &CZeDecoder::GetSubtitleStreamCount, &CZeDecoder::GetSubtitleStreamName,
     &CZeDecoder::GetSubtitleStreamIndex, &CZeDecoder::GetSubtitleStreamFileIndex,
     &CZeDecoder::SetSubtitleStreamIndex, readSubtitle},
};

}  // namespace

const char* SampleFormatName(int format) {
  static const char* const names[] = {"u8", "s16", "s32", "flt", "dbl"};
  // The bound has to match the number of names; -1 or 5 gives "none".
  return format >= 0 && format < 5 ? names[format] : "none";
}

std::vector<StreamReport> CollectStreams(CZeDecoder& d) {
  std::vector<StreamReport> reports;
  std::set<int> known;
  for (const KindOps& kind : kKinds) {
    // Read before the loop, which moves the selection.
    int original = (d.*kind.chosenIndex)();
    int count = (d.*kind.count)();
    for (int i = 0; i < count; ++i) {
      StreamReport r;
      r.type = kind.type;
      r.kindIndex = i;
      r.name = text((d.*kind.name)(i));
      r.chosen = i == original;
      // Asked by position, so these facts are there even for a stream that cannot be chosen.
      if (d.GetStreamDetails(kind.id, i, &r.details)) {
        r.bitrate = r.details.bitRate;
        r.lengthSeconds = ZeTimeUnitsToSeconds(r.details.length);
      }
      // The selection is read back as well, since the facts below would otherwise be those of
      // another stream. If either test fails, index stays -1 and detailed stays false.
      if ((d.*kind.choose)(i) && (d.*kind.chosenIndex)() == i) {
        r.index = (d.*kind.fileIndex)();
        r.detailed = true;
        kind.read(d, r);
      }
      known.insert(r.index);
      reports.push_back(r);
    }
    if (count > 0) (d.*kind.choose)(original);
  }
  // File indexes are taken to run from 0 without gaps: streams known at 0, 1 and 3 plus one
  // unknown make a total of 4, so 2 is reported as unknown.
  int total = static_cast<int>(reports.size()) + d.GetUnknownStreamCount();
  for (int f = 0; f < total; ++f) {
    if (known.count(f)) continue;
    StreamReport r;
    r.type = "unknown";
    r.index = f;
    reports.push_back(r);
  }
  // Stable, so reports that share an index, such as several at -1, keep the order of the kinds
  // table.
  std::stable_sort(reports.begin(), reports.end(), [](const StreamReport& a, const StreamReport& b) {
    return a.index < b.index;
  });
  return reports;
}

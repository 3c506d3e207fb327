/*
 * Opens a media file through the decoder library and reports its streams. The decoder describes
 * only the stream currently chosen for each kind, so the full listing switches through them, reads
 * each one and then puts the first choice back. A table of member pointers lets one loop serve
 * video, audio and subtitles. The listing changes the decoder's state as it runs, so it must not
 * overlap with other use of the same decoder.
 */
#include "source.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include <duvizeziru/core/text.h>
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
  // Durations count 100 ns units: 333667 gives 1e7 / 333667, about 29.97. A duration of zero or
  // less falls back to the library's rate.
  r.frameRate = duration > 0 ? 1e7 / duration : d.GetVideoFrameRate();
  r.interlaced = d.IsinterlaceEncoded();
}

void readAudio(CZeDecoder& d, StreamReport& r) {
  r.codec = text(d.GetAudioCodecName());
  r.sampleRate = d.GetAudioSampleRate();
  r.channels = d.GetAudioSampleChannel();
  r.sampleFormat = SampleFormatName(d.GetAudioSampleFormat());
}

// One row per stream kind. chosenIndex counts within the kind, while fileIndex is the position in
// the whole file; read describes whichever stream is chosen, so choose must have succeeded first.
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
  // The position in this list is the format number, so 3 gives "flt"; the order must stay, and the
  // bound below must grow with the list.
  static const char* const names[] = {"u8", "s16", "s32", "flt", "dbl"};
  return format >= 0 && format < 5 ? names[format] : "none";
}

std::unique_ptr<CZeDecoder> OpenSource(const std::string& path, std::string& error) {
  // Checked before the decoder is built, so that a missing file or a folder gets its specific
  // reason instead of the general message below.
  std::string why = UnreadableReason(path);
  if (!why.empty()) {
    error = "cannot read '" + path + "': " + why;
    return nullptr;
  }
  std::u16string wide = ZePathToUtf16(path);
  std::unique_ptr<CZeDecoder> decoder(new CZeDecoder(wide.c_str()));
  if (decoder->getLastError() == 0 && decoder->IsvalidateMediaFile()) return decoder;
  error = "cannot read '" + path + "': the file is damaged or not a media file";
  return nullptr;
}

std::string UnreadableReason(const std::string& path) {
  struct stat st;
  // Opening a folder read-only succeeds on POSIX systems, so open alone would not reject it.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    std::string reason = strerror(errno);
    // Lower case because the reason follows a colon in the caller's sentence. The unsigned char
    // cast is needed since tolower is undefined for other negative values.
    if (!reason.empty()) reason[0] = static_cast<char>(tolower(static_cast<unsigned char>(reason[0])));
    return reason;
  }
  close(fd);
  return "";
}

bool ChooseMainAudio(CZeDecoder& d) {
  const int count = d.GetAudioStreamCount();
  // One stream leaves nothing to choose; whether it gives sound shows in the
  // conversion.
  if (count == 1) return d.GetAudioStreamIndex() == 0;
  // Streams the container marks default first, each group in file order.
  std::vector<int> order;
  // Two passes over the streams: with three, of which only 2 is marked default, the order is 2, 0,
  // 1. Without any streams the list stays empty and the result is false.
  for (bool marked : {true, false})
    for (int i = 0; i < count; ++i)
      if (d.IsStreamDefault(ZE_STREAM_KIND_AUDIO, i) == marked) order.push_back(i);
  for (int i : order) {
    if (!d.StreamHasPackets(ZE_STREAM_KIND_AUDIO, i)) continue;
    // A stream that is already current is accepted without being set again.
    if (d.GetAudioStreamIndex() == i || d.SetAudioStreamIndex(i)) return true;
  }
  return false;
}

ZeSourceFacts ReadSourceFacts(CZeDecoder& d) {
  ZeSourceFacts f;
  f.hasVideo = d.VideoStreamValidate();
  if (f.hasVideo) {
    f.displayWidth = d.GetVideoDisplayWidth();
    f.height = d.GetVideoDisplayHeight();
    // In seconds here: 400000 units become 0.04, hence 25 frames a second. Facts of an absent kind
    // keep their defaults.
    double duration = d.GetVideoFrameDuration() / 1e7;
    f.frameRate = duration > 0 ? 1.0 / duration : d.GetVideoFrameRate();
  }
  f.hasAudio = d.AudioStreamValidate();
  if (f.hasAudio) {
    f.sampleRate = d.GetAudioSampleRate();
    f.channels = d.GetAudioSampleChannel();
  }
  return f;
}

std::vector<StreamReport> CollectStreams(CZeDecoder& d) {
  std::vector<StreamReport> reports;
  std::set<int> known;
  for (const KindOps& kind : kKinds) {
    // Saved before the loop moves the choice; both the chosen flag and the restore below depend on
    // it.
    int original = (d.*kind.chosenIndex)();
    int count = (d.*kind.count)();
    for (int i = 0; i < count; ++i) {
      StreamReport r;
      r.type = kind.type;
      r.kindIndex = i;
      r.name = text((d.*kind.name)(i));
      r.chosen = i == original;
      // Container details need no switch of stream, so they are filled in even for one whose
      // decoder does not open.
      if (d.GetStreamDetails(kind.id, i, &r.details)) {
        r.bitrate = r.details.bitRate;
        r.lengthSeconds = r.details.length / 1e7;
      }
      // The index is read back as well, so that facts of another stream are not recorded under
      // this one.
      if ((d.*kind.choose)(i) && (d.*kind.chosenIndex)() == i) {
        r.index = (d.*kind.fileIndex)();
        r.detailed = true;
        kind.read(d, r);
      }
      known.insert(r.index);
      reports.push_back(r);
    }
    // Undoes the switching, so a later conversion uses the stream that was chosen before the
    // listing.
    if (count > 0) (d.*kind.choose)(original);
  }
  int total = static_cast<int>(reports.size()) + d.GetUnknownStreamCount();
  // File positions not claimed above become "unknown" entries. With video at 0, audio at 2 and one
  // unknown stream, total is 3 and position 1 is filled in.
  for (int f = 0; f < total; ++f) {
    if (known.count(f)) continue;
    StreamReport r;
    r.type = "unknown";
    r.index = f;
    reports.push_back(r);
  }
  // Reports were gathered kind by kind; this puts them in file order, and equal indexes keep the
  // order they were gathered in.
  std::stable_sort(reports.begin(), reports.end(), [](const StreamReport& a, const StreamReport& b) {
    return a.index < b.index;
  });
  return reports;
}

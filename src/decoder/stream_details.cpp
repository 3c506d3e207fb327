// A stream's details as its container and parameters tell them, and the
// file's time origin, for hosts that report what a file holds.
#include <duvizeziru/decoder/decoder.h>

#include <stdlib.h>
#include <string.h>

#include <duvizeziru/core/text.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

#include "decoder/decoder_state.h"
#include "decoder/display_rotation.h"
#include "decoder/media_input.h"
#include "decoder/stream_kind.h"
#include "decoder/time_origin.h"

namespace {

// Null gives an empty string, so names FFmpeg cannot supply can be passed straight in.
std::u16string wide(const char* utf8) { return utf8 ? ZeUtf8ToUtf16(utf8) : std::u16string(); }

// With no flags, av_dict_get matches the whole key but ignores case. A missing tag gives an empty
// string.
std::u16string tag(const AVStream* stream, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
  return entry ? wide(entry->value) : std::u16string();
}

// Matroska writers put the stream's statistics in tags ("BPS", or with the
// language "BPS-eng"); other containers carry the rate in the parameters.
long long ownBitRate(const AVStream* stream) {
  // atoll turns text that is not a number into 0, so such a tag is passed over for the next key
  // and finally for the parameters.
  for (const char* key : {"BPS", "BPS-eng"}) {
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
    if (entry && atoll(entry->value) > 0) return atoll(entry->value);
  }
  return stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : 0;
}

// From the stream's own start: a transport stream's clock starts at 1.4 s.
long long lengthFromStart(const AVFormatContext* format, const AVStream* stream) {
  // The stream's own duration counts in its time_base and wins when known. The container's is only
  // the fallback below.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    return ZeTicksTo100ns(stream->duration, stream->time_base);
  if (format->duration == AV_NOPTS_VALUE || format->duration <= 0) return 0;
  // The container counts in microseconds, hence the factor 10 to 100 ns units. With a duration of
  // 10 s, a container start of 1.4 s and a stream start of 2 s, the stream is 0.6 s late:
  // 100000000 - (20000000 - 14000000) = 94000000, or 9.4 s.
  long long length = format->duration * 10;
  long long start = ZeStreamStart100ns(stream);
  if (start != ZE_NOPTS_VALUE && format->start_time != AV_NOPTS_VALUE)
    length -= start - format->start_time * 10;
  return length > 0 ? length : 0;
}

// Leaves num and den as they were when the ratio is unknown (zero or negative), so the defaults of
// the details stand.
void setRatio(AVRational r, int* num, int* den) {
  if (r.num <= 0 || r.den <= 0) return;
  av_reduce(num, den, r.num, r.den, INT32_MAX);
}

void readVideo(AVFormatContext* format, AVStream* stream, ZeStreamDetails* d) {
  const AVCodecParameters* p = stream->codecpar;
  d->pixelFormat = wide(av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format)));
  AVRational sar = av_guess_sample_aspect_ratio(format, stream, nullptr);
  setRatio(sar, &d->sampleAspectNum, &d->sampleAspectDen);
  // An unknown pixel shape counts as square for the display aspect only; the sample aspect fields
  // stay unset. For 720x576 with 16:15 pixels, 11520:8640 reduces to 4:3.
  if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
  if (p->width > 0 && p->height > 0)
    setRatio(AVRational{p->width * sar.num, p->height * sar.den}, &d->displayAspectNum,
             &d->displayAspectDen);
  setRatio(av_guess_frame_rate(format, stream, nullptr), &d->frameRateNum, &d->frameRateDen);
  d->rotation = ZeDisplayRotationDegrees(stream);
}

void readAudio(const AVStream* stream, ZeStreamDetails* d) {
  char layout[128] = {};
  // The result is the length needed, or negative on error, when the name stays empty. A longer
  // description is cut to the buffer.
  if (av_channel_layout_describe(&stream->codecpar->ch_layout, layout, sizeof(layout)) > 0)
    d->channelLayout = wide(layout);
}

}  // namespace

bool CZeDecoder::GetStreamDetails(ZeStreamKind kind, int index, ZeStreamDetails* details) {
  // The kind indexes a table without a check of its own, so its range is tested before the lookup.
  if (!details || !m_state->m_input || kind < 0 || kind >= ZE_STREAM_KIND_COUNT) return false;
  int f = ConvertStreamIndexToFileIndex(index, ZeGetStreamKindInfo(kind).mediaType);
  AVStream* stream = m_state->m_input->Stream(f);
  if (!stream) return false;
  try {
    // Filled as a local and moved out last, so the caller's details stay untouched when memory
    // runs out halfway.
    ZeStreamDetails d;
    d.language = tag(stream, "language");
    d.title = tag(stream, "title");
    d.isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
    const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
    if (codec) d.codecLongName = wide(codec->long_name);
    if (kind == ZE_STREAM_KIND_VIDEO) readVideo(m_state->m_input->Format(), stream, &d);
    if (kind == ZE_STREAM_KIND_AUDIO) readAudio(stream, &d);
    d.bitRate = ownBitRate(stream);
    d.length = lengthFromStart(m_state->m_input->Format(), stream);
    *details = std::move(d);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

long long CZeDecoder::GetTimeOrigin() {
  long long origin = m_state->m_input ? m_state->timeOrigin() : ZE_NOPTS_VALUE;
  // An unknown origin is reported as 0, which callers cannot tell from a file that really starts
  // at 0.
  return origin == ZE_NOPTS_VALUE ? 0 : origin;
}

long long CZeDecoder::GetVideoStartTime() {
  if (!m_state->m_input) return 0;
  const AVStream* video = m_state->m_input->Stream(m_state->m_kinds[ZE_STREAM_KIND_VIDEO].fileIndex);
  long long start = ZeStreamStart100ns(video);
  // Relative to the file's origin: a video starting at 1.5 s in a file with origin 1.4 s gives
  // 1000000, in 100 ns units.
  return start == ZE_NOPTS_VALUE ? 0 : start - GetTimeOrigin();
}

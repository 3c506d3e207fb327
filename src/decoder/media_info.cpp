// What the decoder tells about the file and its chosen streams. Times are
// 100 ns units; nothing is cached but the text buffers.
#include <duvizeziru/decoder/decoder.h>

#include <string.h>

#include <utility>

#include <duvizeziru/core/text.h>
#include <duvizeziru/core/time_units.h>

#include "core/legacy_ids.h"
#include "decoder/codec_time_base.h"
#include "decoder/decoder_state.h"
#include "decoder/display_rotation.h"
#include "decoder/media_input.h"
#include "decoder/time_origin.h"
#include "decoder/wide_text_writer.h"

extern "C" {
#include <libavutil/rational.h>
}

namespace {

// Per host thread, so a name read on one thread is never rewritten by a
// call on another; it lives until that thread asks again.
thread_local ZeWChar t_videoCodecName[32];
thread_local ZeWChar t_audioCodecName[ZE_MAX_PATH];
thread_local ZeWChar t_subtitleCodecName[128];

// 10^-6 as the single-precision number the length of a file was always
// computed with; hosts show lengths that depend on it.
const double kMicrosecondFactor = static_cast<double>(1e-6f);


bool isQuarterTurn(int turn) { return turn == 90 || turn == 270; }

// Pictures turned a quarter turn upright have the stored height as their
// width and the inverse pixel shape.
int displayWidth(const AVCodecContext* c, int turn) {
  const bool quarter = isQuarterTurn(turn);
  AVRational sar = c->sample_aspect_ratio;
  if (quarter) std::swap(sar.num, sar.den);
  const int width = quarter ? c->height : c->width;
  // A shape with a zero on either side is unknown and counts as square; this also keeps the
  // division below from dividing by zero.
  if (sar.num == 0 || sar.den == 0) return width;
  // Stored 720x480 with pixels 2:1 gives 1440. The same pictures turned by 90 have shape 1:2 and
  // width 480, so 240. A fraction is cut off, not rounded.
  return static_cast<int>(static_cast<double>(sar.num) / sar.den * width);
}

}  // namespace

// --- time bases ---

double CZeDecoderState::streamTimebase(ZeStreamKind kind) {
  AVStream* stream = m_input->Stream(m_kinds[kind].fileIndex);
  return stream ? ZeRationalToDouble(stream->time_base) : 0.0;
}

long long CZeDecoderState::streamTimeStamp(ZeStreamKind kind, long long t) {
  AVStream* stream = m_input->Stream(m_kinds[kind].fileIndex);
  // Without a stream there is no time base to convert by, and the value goes back unchanged, still
  // in the caller's ticks.
  return stream ? ZeTicksTo100ns(t, stream->time_base) : t;
}

long long CZeDecoderState::timeOrigin() {
  return ZeTimeOrigin(m_input->Stream(m_kinds[ZE_STREAM_KIND_VIDEO].fileIndex),
                      m_input->Stream(m_kinds[ZE_STREAM_KIND_AUDIO].fileIndex),
                      m_input->Stream(m_kinds[ZE_STREAM_KIND_SUBTITLE].fileIndex));
}

long long CZeDecoderState::sinceTimeOrigin(ZeStreamKind kind, long long ticks) {
  long long t = streamTimeStamp(kind, ticks);
  // Worked out on each call from the streams chosen at that moment, so it can move when another
  // stream is chosen. Where no origin is known the time is returned as converted.
  long long origin = timeOrigin();
  return origin == ZE_NOPTS_VALUE ? t : t - origin;
}

double CZeDecoder::GetVideoTimebase() { return m_state->streamTimebase(ZE_STREAM_KIND_VIDEO); }
double CZeDecoder::GetAudioTimebase() { return m_state->streamTimebase(ZE_STREAM_KIND_AUDIO); }
double CZeDecoder::GetSubtitleTimebase() {
  return m_state->streamTimebase(ZE_STREAM_KIND_SUBTITLE);
}
long long CZeDecoder::GetVideoTimeStamp(long long t) {
  return m_state->streamTimeStamp(ZE_STREAM_KIND_VIDEO, t);
}
long long CZeDecoder::GetAudioTimeStamp(long long t) {
  return m_state->streamTimeStamp(ZE_STREAM_KIND_AUDIO, t);
}
long long CZeDecoder::GetSubtitleTimeStamp(long long t) {
  return m_state->streamTimeStamp(ZE_STREAM_KIND_SUBTITLE, t);
}

// --- video ---

const ZeWChar* CZeDecoder::GetVideoCodecName() {
  if (!m_state->chosenContext(ZE_STREAM_KIND_VIDEO)) return nullptr;
  CZeWideTextWriter writer(t_videoCodecName, 32);
  int f = m_state->m_kinds[ZE_STREAM_KIND_VIDEO].fileIndex;
  writer.AppendCut(m_state->m_input->CodecName(f).c_str(), 31);
  return t_videoCodecName;
}

// The size and pixel shape getters all take the turn from here, so they agree on which stored side
// is the width.
int CZeDecoderState::videoUprightTurn() {
  int turn = ZeDisplayRotationDegrees(m_input->Stream(m_kinds[ZE_STREAM_KIND_VIDEO].fileIndex));
  // Pictures are turned by quarter turns only; other angles show as stored.
  return turn == 90 || turn == 180 || turn == 270 ? turn : 0;
}

// Sizes are those of the pictures delivered: upright.
int CZeDecoder::GetVideoCodecWidth() {
  AVCodecContext* c = m_state->chosenContext(ZE_STREAM_KIND_VIDEO);
  if (!c) return 0;
  // Stored 1920x1080 with a turn of 90 is reported as 1080 wide and 1920 high; a turn of 180 swaps
  // nothing.
  return isQuarterTurn(m_state->videoUprightTurn()) ? c->height : c->width;
}

int CZeDecoder::GetVideoCodecHeight() {
  AVCodecContext* c = m_state->chosenContext(ZE_STREAM_KIND_VIDEO);
  if (!c) return 0;
  return isQuarterTurn(m_state->videoUprightTurn()) ? c->width : c->height;
}

int CZeDecoder::GetVideoDisplayWidth() {
  AVCodecContext* c = m_state->chosenContext(ZE_STREAM_KIND_VIDEO);
  return c ? displayWidth(c, m_state->videoUprightTurn()) : 0;
}

// The pixel shape is applied to the width alone, so the display height is the plain upright
// height.
int CZeDecoder::GetVideoDisplayHeight() { return GetVideoCodecHeight(); }

// True only for a known shape that is not square. On false num and den are left untouched, so the
// caller must take the pixels as square itself.
bool CZeDecoder::GetVideoPixelAspect(int* num, int* den) {
  AVCodecContext* c = m_state->chosenContext(ZE_STREAM_KIND_VIDEO);
  if (!c || !num || !den) return false;
  AVRational sar = c->sample_aspect_ratio;
  if (isQuarterTurn(m_state->videoUprightTurn())) std::swap(sar.num, sar.den);
  if (sar.num <= 0 || sar.den <= 0) return false;
  int n = 0, d = 0;
  // Reduced before comparing, so that 10:10 is seen as square, and 8:6 is handed out as 4:3.
  av_reduce(&n, &d, sar.num, sar.den, INT32_MAX);
  if (n == d) return false;
  *num = n;
  *den = d;
  return true;
}

// Fills tb only when a video stream is chosen; callers must look at the result before reading tb.
bool CZeDecoderState::videoCodecTimeBase(ZeCodecTimeBase* tb) {
  AVCodecContext* c = chosenContext(ZE_STREAM_KIND_VIDEO);
  if (!c) return false;
  AVStream* stream = m_input->Stream(m_kinds[ZE_STREAM_KIND_VIDEO].fileIndex);
  *tb = ZeGetCodecTimeBase(m_input->Format(), stream, c);
  return true;
}

bool CZeDecoder::IsinterlaceEncoded() {
  // H.264 counts two ticks a frame whether it is interlaced or not: the
  // stream's field order decides where it states one.
  AVCodecContext* c = m_state->chosenContext(ZE_STREAM_KIND_VIDEO);
  if (c && c->field_order == AV_FIELD_PROGRESSIVE) return false;
  // Whatever order is stated other than progressive means interlaced. Only an unknown order goes
  // on to the tick count below.
  if (c && c->field_order != AV_FIELD_UNKNOWN) return true;
  ZeCodecTimeBase tb;
  return m_state->videoCodecTimeBase(&tb) && tb.ticksPerFrame == 2;
}

double CZeDecoder::GetVideoFrameRate() {
  ZeCodecTimeBase tb;
  if (!m_state->videoCodecTimeBase(&tb)) return 0.0;
  double r = ZeCodecFrameRate(tb);
  // Three sources are tried in turn: the codec's time base, then r_frame_rate, then
  // avg_frame_rate. A codec rate of 1000 is refused here, and an r_frame_rate of 25 is then taken.
  // The last source is returned without a range check, so callers can still get a rate outside 1
  // to 200.
  if (r >= 1.0 && r <= 200.0) return r;
  AVStream* stream = m_state->m_input->Stream(m_state->m_kinds[ZE_STREAM_KIND_VIDEO].fileIndex);
  r = ZeRationalToDouble(stream->r_frame_rate);
  if (r >= 1.0 && r <= 200.0) return r;
  return ZeRationalToDouble(stream->avg_frame_rate);
}

long long CZeDecoder::GetVideoFrameDuration() {
  ZeCodecTimeBase tb;
  return m_state->videoCodecTimeBase(&tb) ? ZeCodecFrameDuration(tb) : 0;
}

int CZeDecoder::GetVideoFrameDen() {
  ZeCodecTimeBase tb;
  if (!m_state->videoCodecTimeBase(&tb)) return 0;
  // Together with GetVideoFrameNum this gives the length of a frame in seconds as num/den. A time
  // base of 1/50 with two ticks a frame gives 25 here and 1 there: 1/25 s.
  return tb.ticksPerFrame == 2 ? tb.den / 2 : tb.den;
}

int CZeDecoder::GetVideoFrameNum() {
  ZeCodecTimeBase tb;
  return m_state->videoCodecTimeBase(&tb) ? tb.num : 0;
}

int CZeDecoder::GetVideoBitrate() {
  AVCodecContext* c = m_state->chosenContext(ZE_STREAM_KIND_VIDEO);
  if (!c) return 0;
  // When the codec states no rate, that of the whole file stands in, which counts the other
  // streams too.
  return static_cast<int>(c->bit_rate != 0 ? c->bit_rate : m_state->m_input->Format()->bit_rate);
}

long long CZeDecoderState::streamLength(ZeStreamKind kind) {
  AVStream* stream = m_input->Stream(m_kinds[kind].fileIndex);
  // A kind without a stream has length 0, even when the container states a duration.
  if (!stream) return 0;
  double timeBase = ZeRationalToDouble(stream->time_base);
  if (stream->duration != AV_NOPTS_VALUE) {
    double ticks = static_cast<double>(stream->duration);
    // The start is added, so the result is the time at which the stream ends, not how long it
    // plays. In a 1/1000 time base, start 1000 and duration 9000 give 10 s, or 100,000,000 units.
    if (stream->start_time != AV_NOPTS_VALUE) ticks += static_cast<double>(stream->start_time);
    return ZeSecondsToTimeUnits(ticks * timeBase, ZeRounding::TowardZero);
  }
  // The stream states no duration, so the container's is used, which FFmpeg keeps in microseconds.
  // If that is missing too, 0 means unknown.
  AVFormatContext* format = m_input->Format();
  if (format->duration == AV_NOPTS_VALUE) return 0;
  double microseconds = static_cast<double>(format->duration);
  if (format->start_time != AV_NOPTS_VALUE) microseconds += static_cast<double>(format->start_time);
  // The factor lies slightly under 10^-6: an hour, 3,600,000,000 microseconds, comes out about 91
  // units short of 36,000,000,000. Replacing it with an exact 1e-6 would change the lengths hosts
  // see.
  return ZeSecondsToTimeUnits(microseconds * kMicrosecondFactor, ZeRounding::TowardZero);
}

long long CZeDecoder::GetVideoLength() { return m_state->streamLength(ZE_STREAM_KIND_VIDEO); }

// --- audio (read under the audio codec lock: a switch or decode may be
// changing the context) ---

const ZeWChar* CZeDecoder::GetAudioCodecName() {
  ZeDecoderKindState& audio = m_state->m_kinds[ZE_STREAM_KIND_AUDIO];
  CZeAutoLock lock(audio.codecLock);
  if (!m_state->chosenContext(ZE_STREAM_KIND_AUDIO)) return nullptr;
  CZeWideTextWriter writer(t_audioCodecName, ZE_MAX_PATH);
  // With a codec at hand its long descriptive name is given, otherwise the name the input has for
  // the stream.
  if (audio.codec)
    writer.AppendCut(audio.codec->long_name, ZE_MAX_PATH);
  else
    writer.AppendCut(m_state->m_input->CodecName(audio.fileIndex).c_str(), ZE_MAX_PATH);
  return t_audioCodecName;
}

int CZeDecoder::GetAudioSampleRate() {
  CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codecLock);
  AVCodecContext* a = m_state->chosenContext(ZE_STREAM_KIND_AUDIO);
  return a ? a->sample_rate : 0;
}

int CZeDecoder::GetAudioSampleChannel() {
  CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codecLock);
  AVCodecContext* a = m_state->chosenContext(ZE_STREAM_KIND_AUDIO);
  return a ? a->ch_layout.nb_channels : 0;
}

ZeSampleFormat CZeDecoder::GetAudioSampleFormat() {
  CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codecLock);
  AVCodecContext* a = m_state->chosenContext(ZE_STREAM_KIND_AUDIO);
  return a ? ZeFromAVSampleFormat(a->sample_fmt) : ZE_SAMPLE_FMT_NONE;
}

int CZeDecoder::GetAudioBitrate() {
  CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codecLock);
  AVCodecContext* a = m_state->chosenContext(ZE_STREAM_KIND_AUDIO);
  if (!a) return 0;
  return static_cast<int>(a->bit_rate != 0 ? a->bit_rate : m_state->m_input->Format()->bit_rate);
}

int CZeDecoder::GetAudioBytesPerSec() {
  CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codecLock);
  AVCodecContext* a = m_state->chosenContext(ZE_STREAM_KIND_AUDIO);
  if (!a) return 0;
  // The rate of the decoded samples, not of the compressed stream: 16-bit stereo at 48000 Hz gives
  // 2 * 2 * 48000 = 192000.
  return av_get_bytes_per_sample(a->sample_fmt) * a->ch_layout.nb_channels * a->sample_rate;
}

long long CZeDecoder::GetAudioLength() {
  // streamLength takes no lock of its own, so the audio lock is taken here around it.
  CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codecLock);
  return m_state->streamLength(ZE_STREAM_KIND_AUDIO);
}

// --- subtitle ---

const ZeWChar* CZeDecoder::GetSubtitleCodecName() {
  ZeDecoderKindState& subtitle = m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE];
  CZeAutoLock lock(subtitle.codecLock);
  CZeWideTextWriter writer(t_subtitleCodecName, 128);
  // Unlike the video and audio getters, this one returns its buffer and not null when no stream is
  // chosen.
  if (!m_state->chosenContext(ZE_STREAM_KIND_SUBTITLE)) return t_subtitleCodecName;
  if (subtitle.codec)
    writer.AppendCut(subtitle.codec->long_name, 128);
  else
    writer.AppendCut(m_state->m_input->CodecName(subtitle.fileIndex).c_str(), 128);
  return t_subtitleCodecName;
}

// --- file ---

const ZeWChar* CZeDecoder::GetFilePath() { return m_state->m_filePath.c_str(); }

const ZeWChar* CZeDecoder::GetFileName() {
  size_t end = m_state->m_filePath.size();
  auto isSeparator = [](ZeWChar ch) { return ch == u'/' || ch == u'\\'; };
  // A trailing separator names the folder before it.
  if (end > 0 && isSeparator(m_state->m_filePath[end - 1])) --end;
  // Both kinds of slash separate: "/films/a.mp4" gives "a.mp4", "/films/disc/" gives "disc", and a
  // lone "/" gives an empty name.
  size_t start = end;
  while (start > 0 && !isSeparator(m_state->m_filePath[start - 1])) --start;
  // The text is kept in the decoder, not per thread as the codec names are: the pointer holds only
  // until the next call, from whichever thread.
  m_state->m_fileName = m_state->m_filePath.substr(start, end - start);
  return m_state->m_fileName.c_str();
}

long long CZeDecoder::GetFileSize() {
  return m_state->m_input->ByteSize();
}

long long CZeDecoder::GetFileLength() {
  long long video = GetVideoLength();
  long long audio = GetAudioLength();
  // The longer of the two counts; subtitles have no say. Only when neither states a length is one
  // estimated from the file size.
  long long length = video > audio ? video : audio;
  if (length > 0) return length;
  LogMessage(ZE_LOG_INFO, "Estimate File Length(%s).", ZeUtf16ToUtf8(m_state->m_filePath).c_str());
  return EstimateFileLength();
}

long long CZeDecoder::EstimateFileLength() {
  long long size = GetFileSize();
  // The same sum as at the end, with a fixed 6291456 bits a second whatever the streams state:
  // 786432 bytes make one second, 10,000,000 units.
  if (IsDVD()) return size * 80000000 / 6291456;
  long long bitRate = 0;
  AVCodecContext* video = m_state->chosenContext(ZE_STREAM_KIND_VIDEO);
  if (video && video->bit_rate > 0) bitRate += video->bit_rate;
  {
    CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_AUDIO].codecLock);
    AVCodecContext* audio = m_state->chosenContext(ZE_STREAM_KIND_AUDIO);
    // Audio that states no rate is counted as 131072 bits a second, while video that states none
    // adds nothing. So a file with a chosen audio stream always gets past the check below.
    if (audio) bitRate += audio->bit_rate > 0 ? audio->bit_rate : 131072;
  }
  // Without any bit rate there is nothing to estimate from.
  if (bitRate <= 0) return 0;
  // 80000000 is 8 bits a byte times 10,000,000 units a second: 1,000,000 bytes at 8,000,000 bits a
  // second give 10,000,000 units, one second. The product is taken in 128 bits because it would
  // overflow 64 for files above about 115 GB.
  return static_cast<long long>(static_cast<__int128>(size) * 80000000 / bitRate);
}

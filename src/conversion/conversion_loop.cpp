#include "conversion/conversion_loop.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/muxer/muxer.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "conversion/output_tags.h"
#include "conversion/stream_copy.h"
#include "conversion/subtitle_track_writer.h"
#include "subtitles/ass_renderer.h"

namespace {

const int64_t kUnits = ZE_TIME_UNITS_PER_SECOND;
const int64_t kNoEnd = INT64_MAX;
// Silence is handed to the encoder in blocks of this many samples.
const int kSilenceBlock = 1024;
// A hole in the audio shorter than this is left to the muxer.
const int64_t kAudioGapTolerance = 50000;
// Consecutive encoder failures after which the conversion gives up.
const int kMaxWriteFailures = 25;
const char kOutOfMemory[] = "memory ran out while decoding the input";
// How long one look for a frame waits before the loop checks again whether
// the other kind holds up reading the file, or whether it was stopped.
const int kFramePollMs = 20;

int64_t toUnits(double seconds) { return static_cast<int64_t>(seconds * kUnits + 0.5); }

// Errors of the file system rather than of an encoder: the muxer reports
// only that a write failed, and errno still tells why.
bool isStorageError(int e) {
  return e == ENOSPC || e == EDQUOT || e == EFBIG || e == EIO || e == EROFS || e == EPIPE;
}

class Conversion {
public:
  Conversion(CZeDecoder& decoder, CZeMuxer& muxer, CZeMuxerContext& profile,
             const LoopOptions& options, std::atomic<bool>& stop, const LoopProgress& progress);
  ~Conversion();
  LoopResult run();

private:
  CZeVideoFrame* fetchVideo();
  CZeAudioFrame* fetchAudio();
  void takeNextFrames();
  bool seekToStart(int64_t start);
  void processVideo(CZeVideoFrame* frame);
  void processAudio(CZeAudioFrame* frame);
  void closeJumpPastVideo(int64_t ts);
  void writeHeldUntil(int64_t limit);
  void writeSilenceUntil(int64_t outputTime);
  void prepareHeld(int64_t at);
  int64_t subtitleFilePlace() const;
  void takeStartedSubtitles(int64_t at);
  void blendSubtitle(int64_t at);
  void finish();
  // Copied kinds (stream_copy.h): the seek that starts them at a key frame,
  // and their packets written in decode order up to a source time.
  bool seekForCopy(CZeStreamCopy& copy, int64_t start);
  void writeCopiesUntil(int64_t limit);
  int64_t copiesStart();
  CZeStreamCopy* leadingCopy() const {
    return m_videoCopy ? m_videoCopy.get() : m_videoOut ? nullptr : m_audioCopy.get();
  }
  // Keeps errno when the file system refused a write; true then, as more
  // writes cannot succeed.
  bool noteStorageError() {
    if (!isStorageError(errno)) return false;
    if (!m_result.storageError) m_result.storageError = errno;
    return true;
  }
  int64_t slotTime(int64_t k) const {
    return m_t0 + static_cast<int64_t>(static_cast<__int128>(k) * m_num * kUnits / m_den);
  }
  double doneSeconds() const;
  int64_t sourceEnd();
  bool stopped() const { return m_stop.load(std::memory_order_relaxed); }
  // An encoder that failed is out of use: the output cannot be finished,
  // so the job ends at once and says why.
  bool encoderFailed() {
    int e = m_muxer.encoderError();
    if (e == 0) return false;
    if (m_result.error.empty())
      m_result.error = e == ENOMEM ? "memory ran out while encoding" : "the encoder failed";
    m_videoDone = m_audioDone = true;
    return true;
  }
  bool decodingFailed() const {
    return (m_videoIn && m_decoder.DecodingFailed(ZE_STREAM_KIND_VIDEO)) ||
           (m_audioIn && m_decoder.DecodingFailed(ZE_STREAM_KIND_AUDIO));
  }
  void report(bool last) {
    if (m_progress) m_progress(doneSeconds(), m_totalSeconds, m_written, last);
  }

  CZeDecoder& m_decoder;
  CZeDecoder& m_subtitles;  // the input itself or a subtitle file
  ZeSubtitleTimeline m_subtitleTimeline;
  CZeMuxer& m_muxer;
  const LoopOptions& m_options;
  std::atomic<bool>& m_stop;
  const LoopProgress& m_progress;
  LoopResult m_result;
  double m_totalSeconds = 0;

  bool m_videoOut = false, m_audioOut = false, m_videoIn = false, m_audioIn = false;
  bool m_videoEnded = false, m_audioEnded = false;  // the decoder has no more
  bool m_videoDone = false, m_audioDone = false;    // the output needs no more
  long long m_soundFramesIn = 0;  // audio frames with samples the decoder delivered
  int m_num = 1, m_den = 25;  // output frame duration in seconds, num/den
  int64_t m_t0 = 0, m_tEnd = kNoEnd;
  int64_t m_sourceFrameDuration = 0;

  CZeVideoFrame* m_pendingVideo = nullptr;
  CZeAudioFrame* m_pendingAudio = nullptr;
  // The picture shown until the next one is due. A queue hands out its
  // frames in order and only moves on once a frame is given back, so the
  // held frame is our own; it shares the decoded picture instead of copying
  // it, and the encoder takes it by reference, repeats included.
  CZeVideoFrame m_heldFrame;
  CZeVideoFrame* m_held = nullptr;
  int64_t m_heldTs = 0;
  int64_t m_lastVideoEnd = 0;  // source time the last picture covers up to
  int64_t m_written = 0;       // pictures written
  int m_writeFailures = 0;

  int64_t m_audioOutEnd = 0;   // output time up to which audio was handed on
  int64_t m_lastAudioTs = ZE_NOPTS_VALUE;
  // Source time taken out of the audio's clock where it jumped past the end
  // of the pictures: the jump is closed, not filled.
  int64_t m_audioJumps = 0;
  CZeAudioFrame m_silence;
  int m_silenceRate = 0, m_silenceChannels = 0;
  int64_t m_silenceSamples = 0;

  // Subtitles come in time order and, like every queue frame, one at a
  // time, so the one showing is our own copy: that way the queue hands out
  // the next one, which takes over from its own start time even when that
  // comes before the shown one's end. The copy's buffers are reused.
  CZeSubtitleFrame* m_nextSubtitle = nullptr;
  CZeSubtitleFrame m_shownSubtitle;
  bool m_subtitleShown = false;
  int64_t m_shownSubtitleEnd = 0;  // kNoEnd: until the next one
  // Text subtitles go to libass, which keeps every event and draws those
  // due at each picture, overlaps included; the copy above is for bitmaps
  // (and text when libass cannot start).
  CZeAssRenderer m_assRenderer;

  std::unique_ptr<CZeStreamCopy> m_videoCopy, m_audioCopy;
  // A soft track, once the output's timeline is known.
  std::unique_ptr<CZeSubtitleTrackWriter> m_softTrack;
};

Conversion::Conversion(CZeDecoder& decoder, CZeMuxer& muxer, CZeMuxerContext& profile,
                       const LoopOptions& options, std::atomic<bool>& stop, const LoopProgress& progress)
    : m_decoder(decoder),
      m_subtitles(options.subtitleSource ? *options.subtitleSource : decoder),
      m_muxer(muxer), m_options(options), m_stop(stop), m_progress(progress) {
  CZeEncodecContext* video = profile.getUsedVideoCodec();
  CZeEncodecContext* audio = profile.getUsedAudioCodec();
  m_videoOut = video && video->getCodecInterlID() != 0 && !options.copyVideo;
  m_audioOut = audio && audio->getCodecInterlID() != 0 && !options.copyAudio;
  m_sourceFrameDuration = decoder.GetVideoFrameDuration();
  // What the output does not take is not decoded at all.
  if (!m_videoOut && !options.copyVideo) decoder.SetVideoStreamIndex(-1);
  if (!m_audioOut && !options.copyAudio) decoder.SetAudioStreamIndex(-1);
  if ((!options.burnSubtitles && !options.softSubtitles) || options.subtitleSource)
    decoder.SetSubtitleStreamIndex(-1);
  if (options.copyVideo) m_videoCopy.reset(new CZeStreamCopy(decoder, muxer, ZE_STREAM_KIND_VIDEO));
  if (options.copyAudio) m_audioCopy.reset(new CZeStreamCopy(decoder, muxer, ZE_STREAM_KIND_AUDIO));
  m_videoIn = decoder.VideoStreamValidate() && !options.copyVideo;
  m_audioIn = decoder.AudioStreamValidate() && !options.copyAudio;
  if (m_videoOut) {
    m_num = video->getUsedFramerateNum();
    m_den = video->getUsedFramerateDen();
    if (m_num < 1 || m_den < 1) {
      m_num = 1;
      m_den = 25;
    }
  }
  if (m_audioOut) {
    m_silenceRate = audio->getUsedSamplerate();
    m_silenceChannels = audio->getUsedChannel();
  }
  if (m_sourceFrameDuration <= 0) m_sourceFrameDuration = kUnits * m_num / m_den;
}

Conversion::~Conversion() {
  if (m_pendingVideo) m_pendingVideo->SignalSemaSucceed();
  if (m_pendingAudio) m_pendingAudio->SignalSemaSucceed();
  if (m_nextSubtitle) m_nextSubtitle->SignalSemaSucceed();
}

CZeVideoFrame* Conversion::fetchVideo() {
  if (m_videoEnded || !m_videoIn) return nullptr;
  CZeVideoFrame* f = m_decoder.GetNextVideoFrame();
  if (!f) m_videoEnded = true;
  return f;
}

CZeAudioFrame* Conversion::fetchAudio() {
  if (m_audioEnded || !m_audioIn) return nullptr;
  CZeAudioFrame* f = m_decoder.GetNextAudioFrame();
  if (!f) m_audioEnded = true;
  if (f && f->GetDataSize() > 0) ++m_soundFramesIn;
  return f;
}

// Waits until the loop holds the next frame of each kind it still needs. A
// kind whose next frame has not come while reading is held up by the other
// kind's full queue would only come after that queue drains, and the
// reader drops what does not fit: the loop goes on with the other kind's
// frame then. So a short video ahead of long audio (or the other way round)
// keeps all of the longer stream.
void Conversion::takeNextFrames() {
  // The first look does not wait, so that a loop going on with the other
  // kind does not pause for each of its frames.
  for (int waitMs = 0;; waitMs = kFramePollMs) {
    bool videoWanted = m_videoIn && !m_videoEnded && !m_videoDone && !m_pendingVideo;
    bool audioWanted = m_audioIn && !m_audioEnded && !m_audioDone && !m_pendingAudio;
    if (videoWanted) {
      m_pendingVideo = m_decoder.WaitNextVideoFrame(waitMs);
      if (!m_pendingVideo && m_decoder.IsVideoFinished()) m_videoEnded = true;
      videoWanted = !m_pendingVideo && !m_videoEnded;
    }
    if (audioWanted) {
      m_pendingAudio = m_decoder.WaitNextAudioFrame(waitMs);
      if (!m_pendingAudio && m_decoder.IsAudioFinished()) m_audioEnded = true;
      if (m_pendingAudio && m_pendingAudio->GetDataSize() > 0) ++m_soundFramesIn;
      audioWanted = !m_pendingAudio && !m_audioEnded;
    }
    if (!videoWanted && !audioWanted) return;
    if (videoWanted && m_pendingAudio && m_decoder.IsReadingHeldUpBy(ZE_STREAM_KIND_AUDIO)) return;
    if (audioWanted && m_pendingVideo && m_decoder.IsReadingHeldUpBy(ZE_STREAM_KIND_VIDEO)) return;
    if (stopped()) return;
  }
}

// The library's seek lands on the key frame at or before the time asked, and
// decoding goes forward from there. A file without an index (MPEG program
// and transport streams) lands at the time and its pictures start at the
// next key frame, or there is none: then seek earlier and earlier until the
// first frame delivered is not after start.
bool Conversion::seekToStart(int64_t start) {
  bool byVideo = m_videoIn && m_videoOut;
  int64_t back = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    int64_t target = std::max<int64_t>(0, start - back);
    if (!m_decoder.SeekMediaFile(target)) return false;
    m_videoEnded = m_audioEnded = false;
    if (byVideo) {
      CZeVideoFrame* f = fetchVideo();
      if (!f && target == 0) return true;
      if (f && (f->GetTimestamp() <= start || target == 0)) {
        m_pendingVideo = f;
        return true;
      }
      if (f) f->SignalSemaSucceed();
    } else {
      CZeAudioFrame* f = fetchAudio();
      if (!f && target == 0) return true;
      if (f && (f->GetTimestamp() <= start || target == 0)) {
        m_pendingAudio = f;
        return true;
      }
      if (f) f->SignalSemaSucceed();
    }
    back = back == 0 ? kUnits : back * 4;
  }
  return true;
}

// Where a subtitle file's zero goes: the first picture the film shows.
// Burnt in, a line meets the pictures by their own times; kept as a track,
// by the output slot the first picture lands in, so that a film whose sound
// starts a little earlier (a transport stream's) still gets the file's times
// exactly. Copied pictures keep their own times.
int64_t Conversion::subtitleFilePlace() const {
  int64_t firstPicture = m_decoder.GetVideoStartTime();
  if (m_options.burnSubtitles || m_videoCopy) return firstPicture;
  double slots = static_cast<double>(firstPicture - m_t0) * m_den / (static_cast<double>(kUnits) * m_num);
  return slotTime(static_cast<int64_t>(std::ceil(slots - 0.5)));
}

// Every subtitle that has started by at replaces the one shown; one that
// also ended by then is not copied at all.
void Conversion::takeStartedSubtitles(int64_t at) {
  for (;;) {
    if (!m_nextSubtitle) m_nextSubtitle = ZeNextSubtitleFrame(m_subtitles, m_subtitleTimeline, -1);
    if (!m_nextSubtitle) return;
    int64_t start = m_nextSubtitle->GetDisplayStartTime();
    if (start != ZE_NOPTS_VALUE && start > at) return;
    if (start != ZE_NOPTS_VALUE && !m_assRenderer.AddEvents(*m_nextSubtitle)) {
      bool ownEnd = m_nextSubtitle->HasOwnDisplayEnd();
      int64_t end = ownEnd ? m_nextSubtitle->GetDisplayEndTime() : kNoEnd;
      m_subtitleShown = end > at && m_shownSubtitle.CopySubtitle(*m_nextSubtitle);
      m_shownSubtitleEnd = end;
    }
    m_nextSubtitle->SignalSemaSucceed();
    m_nextSubtitle = nullptr;
  }
}

void Conversion::blendSubtitle(int64_t at) {
  takeStartedSubtitles(at);
  if (m_subtitleShown && m_shownSubtitleEnd <= at) m_subtitleShown = false;
  if (m_subtitleShown) m_shownSubtitle.BlendSubtitle(m_held);
  m_assRenderer.Blend(m_held, at);
}

void Conversion::prepareHeld(int64_t at) {
  if (m_options.deinterlace) m_held->Deinterlace();
  if (m_options.burnSubtitles) blendSubtitle(at);
}

void Conversion::writeSilenceUntil(int64_t outputTime) {
  if (!m_audioOut || m_silenceRate < 1 || m_silenceChannels < 1) return;
  int frameBytes = m_silenceChannels * 2;
  while (m_audioOutEnd < outputTime && !stopped()) {
    int64_t missing = (outputTime - m_audioOutEnd) * m_silenceRate / kUnits + 1;
    int samples = static_cast<int>(std::min<int64_t>(kSilenceBlock, missing));
    // The muxer converts the frame in place to its encoder's format: set
    // ours again each time.
    m_silence.SetDecodeFormat(m_silenceRate, ZE_SAMPLE_FMT_S16, m_silenceChannels);
    memset(m_silence.GetDataPointer(), 0, static_cast<size_t>(samples) * frameBytes);
    m_silence.SetDecodeDataSize(samples * frameBytes);
    m_silence.SetTimestamp(m_audioOutEnd);
    m_muxer.writeAudioFrame(&m_silence);
    m_silenceSamples += samples;
    m_result.audioSamples += samples;
    m_audioOutEnd += static_cast<int64_t>(samples) * kUnits / m_silenceRate;
  }
}

void Conversion::writeHeldUntil(int64_t limit) {
  int64_t half = kUnits * m_num / m_den / 2;
  while (!m_videoDone && slotTime(m_written) < limit - half) {
    int64_t slot = slotTime(m_written);
    if (slot >= m_tEnd || stopped()) {
      m_videoDone = true;
      break;
    }
    errno = 0;
    if (m_muxer.writeVideoFrame(m_held) == 1) {
      m_writeFailures = 0;
    } else if (encoderFailed()) {
      break;
    } else if (noteStorageError() || ++m_writeFailures >= kMaxWriteFailures) {
      m_result.error = "the video encoder keeps failing";
      m_videoDone = m_audioDone = true;
      break;
    }
    ++m_written;
    // A source without audio gets silence alongside its pictures.
    if (!m_audioIn) writeSilenceUntil(slotTime(m_written) - m_t0);
    report(false);
  }
}

void Conversion::processVideo(CZeVideoFrame* frame) {
  if (!m_videoOut) {
    frame->SignalSemaSucceed();
    return;
  }
  int64_t ts = frame->GetTimestamp();
  if (ts == ZE_NOPTS_VALUE) ts = m_held ? m_heldTs + m_sourceFrameDuration : m_t0;
  if (m_held) writeHeldUntil(ts);
  if (m_softTrack) m_softTrack->writeStartedBy(ts);
  bool first = !m_held;
  if (!m_heldFrame.SharePicture(*frame)) m_heldFrame = *frame;
  frame->SignalSemaSucceed();
  m_held = &m_heldFrame;
  m_heldTs = ts;
  m_lastVideoEnd = ts + m_sourceFrameDuration;
  prepareHeld(std::max(ts, slotTime(m_written)));
  // Video that starts after the audio shows its first picture from the
  // start, so that every later picture stays at its own time.
  if (first) writeHeldUntil(ts);
}

// Sound that resumes after the last picture has ended, with a hole before
// it, lies beyond the video's extent: a clock that jumped (a damaged or
// joined file), not a pause to fill with silence and a still picture for as
// long as the jump. It carries on where the sound stopped. A hole while the
// pictures still run is real and is filled.
void Conversion::closeJumpPastVideo(int64_t ts) {
  if (!m_videoOut || !m_videoIn || !m_held || !m_videoEnded || m_pendingVideo) return;
  int64_t resumeAt = ts - m_audioJumps;
  int64_t soundEnd = m_audioOutEnd + m_t0;
  if (resumeAt <= m_lastVideoEnd || resumeAt <= soundEnd + kAudioGapTolerance) return;
  m_audioJumps += resumeAt - std::max(soundEnd, m_t0);
}

void Conversion::processAudio(CZeAudioFrame* frame) {
  if (!m_audioOut) return;
  int64_t ts = frame->GetTimestamp();
  int rate = frame->GetSampleRate();
  int frameBytes = frame->GetChannel() * (frame->GetBitsPerSampleFormat() / 8);
  if (rate < 1 || frameBytes < 1) return;
  if (ts == ZE_NOPTS_VALUE) ts = m_lastAudioTs == ZE_NOPTS_VALUE ? m_t0 : m_lastAudioTs + m_audioJumps;
  closeJumpPastVideo(ts);
  ts -= m_audioJumps;
  int samples = frame->GetDataSize() / frameBytes;
  int64_t duration = static_cast<int64_t>(samples) * kUnits / rate;
  m_lastAudioTs = ts + duration;
  if (ts + duration <= m_t0) return;
  if (ts >= m_tEnd) {
    m_audioDone = true;
    return;
  }
  // Cut to the sample at the start time, and past sound already written:
  // where two recordings join (the cells of a DVD title) the second's sound
  // may begin before the first's ends, and the encoder counts samples, so a
  // repeat would put everything after it late.
  int64_t from = m_t0 + m_audioOutEnd;
  if (ts < from - (m_audioOutEnd > 0 ? kAudioGapTolerance : 0)) {
    int skip = static_cast<int>((from - ts) * rate / kUnits);
    skip = std::min(skip, samples);
    uint8_t* data = frame->GetDataPointer();
    memmove(data, data + static_cast<size_t>(skip) * frameBytes,
            static_cast<size_t>(samples - skip) * frameBytes);
    samples -= skip;
    ts = from;
  }
  if (m_tEnd != kNoEnd && ts + static_cast<int64_t>(samples) * kUnits / rate > m_tEnd)
    samples = static_cast<int>((m_tEnd - ts) * rate / kUnits);
  if (samples <= 0) return;
  // Audio that starts after the video, or resumes after a hole, is preceded
  // by silence: the encoder counts samples, not times.
  if (ts - m_t0 > m_audioOutEnd + kAudioGapTolerance) writeSilenceUntil(ts - m_t0);
  frame->SetDecodeDataSize(samples * frameBytes);
  frame->SetTimestamp(ts - m_t0);
  m_muxer.writeAudioFrame(frame);
  m_result.audioSamples += samples;
  m_audioOutEnd = std::max(m_audioOutEnd, ts - m_t0 + static_cast<int64_t>(samples) * kUnits / rate);
  if (!m_videoOut) report(false);
}

// Where the output will end, in decoded time, by the rule finish() applies.
// The library's lengths count from the file's zero, its times from the
// origin: a transport stream's clock starts at 1.4 s, a program stream's a
// little after 0.
int64_t Conversion::sourceEnd() {
  int64_t origin = m_decoder.GetTimeOrigin();
  int64_t video = m_videoOut ? m_decoder.GetVideoLength() - origin : 0;
  int64_t audio = m_audioOut ? m_decoder.GetAudioLength() - origin : 0;
  if (video <= 0 && audio <= 0) return m_decoder.GetFileLength() - origin;
  // A stream's length may leave out its last picture: audio runs on past the
  // pictures only when it lasts more than that picture and one more.
  int64_t frame = kUnits * m_num / m_den;
  if (audio > video + 2 * frame || !m_videoOut) return audio;
  // Pictures fill whole slots: those the video covers at least half of.
  int64_t slots = (video - m_t0 + frame / 2) * m_den / (kUnits * m_num);
  return slots > 0 ? slotTime(slots) : video;
}

double Conversion::doneSeconds() const {
  int64_t done = m_videoOut ? slotTime(m_written) - m_t0 : m_audioOutEnd;
  for (const CZeStreamCopy* copy : {m_videoCopy.get(), m_audioCopy.get()})
    if (copy) done = std::max(done, copy->outputEnd());
  return static_cast<double>(done) / kUnits;
}

// Ends both streams together: the last picture is shown until the longer of
// the two ends (within the cut), and audio is padded with silence to the
// video's end.
void Conversion::finish() {
  if (encoderFailed()) return;
  int64_t frame = kUnits * m_num / m_den;
  int64_t audioEnd = m_audioOutEnd + m_t0;
  // Audio that runs on by less than a picture (encoder padding) does not
  // earn the video one more picture.
  int64_t end = audioEnd > m_lastVideoEnd + frame ? audioEnd : m_lastVideoEnd;
  if (m_tEnd != kNoEnd) end = std::min(end, m_tEnd);
  if (m_held && !stopped()) {
    // A picture is written when the source covers at least half of it.
    writeHeldUntil(end);
    // A single picture still makes a one-picture video, unless it ended
    // before the start time (a start past the end of the file).
    if (m_written == 0 && m_lastVideoEnd > m_t0) {
      m_videoDone = false;
      writeHeldUntil(slotTime(1));
    }
  }
  if (m_videoOut && m_written > 0) writeSilenceUntil(slotTime(m_written) - m_t0);
  // Sound as long as the copied pictures, also for a source without sound.
  if (m_videoCopy) writeSilenceUntil(m_videoCopy->outputEnd());
  // The track ends with the pictures.
  int64_t picturesEnd = m_videoCopy ? m_t0 + m_videoCopy->outputEnd() : slotTime(m_written);
  if (m_softTrack && !stopped()) m_softTrack->writeRest(picturesEnd);
}

// As seekToStart, with the copied kind's packets: copied video starts at
// the key frame at or before start. What the copies took before a seek
// belongs to the old place.
bool Conversion::seekForCopy(CZeStreamCopy& copy, int64_t start) {
  int64_t back = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    int64_t target = std::max<int64_t>(0, start - back);
    if (!m_decoder.SeekMediaFile(target)) return false;
    m_videoEnded = m_audioEnded = false;
    for (CZeStreamCopy* each : {m_videoCopy.get(), m_audioCopy.get()})
      if (each) each->restart();
    int64_t first = copy.nextTime();
    if (target == 0 || (first != ZE_NOPTS_VALUE && first <= start)) return true;
    back = back == 0 ? kUnits : back * 4;
  }
  return true;
}

// The earliest first time of the copied kinds; ZE_NOPTS_VALUE without one.
int64_t Conversion::copiesStart() {
  int64_t start = ZE_NOPTS_VALUE;
  for (CZeStreamCopy* copy : {m_videoCopy.get(), m_audioCopy.get()}) {
    int64_t t = copy ? copy->nextTime() : ZE_NOPTS_VALUE;
    if (t != ZE_NOPTS_VALUE && (start == ZE_NOPTS_VALUE || t < start)) start = t;
  }
  return start;
}

void Conversion::writeCopiesUntil(int64_t limit) {
  for (long long n = 1; !stopped(); ++n) {
    CZeStreamCopy* next = nullptr;
    int64_t nextTime = limit;
    for (CZeStreamCopy* copy : {m_videoCopy.get(), m_audioCopy.get()}) {
      if (!copy || copy->ended()) continue;
      int64_t t = copy->nextDecodeTime();
      if (t == ZE_NOPTS_VALUE || t < nextTime || (t == nextTime && limit == kNoEnd)) {
        next = copy;
        nextTime = t == ZE_NOPTS_VALUE ? nextTime : t;
      }
    }
    if (!next || !next->writeNext()) return;
    if (m_softTrack && next == m_videoCopy.get()) m_softTrack->writeStartedBy(nextTime);
    if (n % 64 == 0) report(false);
  }
}

LoopResult Conversion::run() {
  if (m_videoOut && !m_videoIn) {
    m_result.error = "the input has no video stream";
    return m_result;
  }
  // Only a thread the system refused makes the start fail; without it the
  // frames of that kind would never come and the job would report a
  // damaged input instead of the real cause.
  if (!m_decoder.StartDecoder() || (m_options.subtitleSource && !m_subtitles.StartDecoder())) {
    m_result.error = "decoding could not start: the system refused a new thread";
    return m_result;
  }
  int64_t start = m_options.startSeconds > 0 ? toUnits(m_options.startSeconds) : 0;
  CZeStreamCopy* lead = leadingCopy();
  if (start > 0 && !(lead ? seekForCopy(*lead, start) : seekToStart(start))) {
    m_result.error = "cannot seek to the start time";
    return m_result;
  }
  takeNextFrames();
  if (!stopped() && !m_pendingVideo && !m_pendingAudio && (m_videoOut || m_audioIn)) {
    m_result.error = decodingFailed() ? kOutOfMemory
                     : start > 0      ? "nothing to convert after the start time"
                                      : "no frame could be decoded";
    return m_result;
  }
  if (start > 0) {
    // Copied video starts at its key frame, and the rest with it.
    int64_t key = m_videoCopy ? m_videoCopy->nextTime() : ZE_NOPTS_VALUE;
    m_t0 = key != ZE_NOPTS_VALUE && key < start ? key : start;
  } else {
    int64_t v = m_videoOut && m_pendingVideo ? m_pendingVideo->GetTimestamp() : ZE_NOPTS_VALUE;
    int64_t a = m_audioOut && m_pendingAudio ? m_pendingAudio->GetTimestamp() : ZE_NOPTS_VALUE;
    int64_t c = copiesStart();
    m_t0 = ZE_NOPTS_VALUE;
    for (int64_t t : {v, a, c})
      if (t != ZE_NOPTS_VALUE && (m_t0 == ZE_NOPTS_VALUE || t < m_t0)) m_t0 = t;
    if (m_t0 == ZE_NOPTS_VALUE) m_t0 = 0;
  }
  m_result.startSeconds = static_cast<double>(m_t0) / kUnits;
  if (m_options.durationSeconds >= 0) m_tEnd = m_t0 + toUnits(m_options.durationSeconds);
  for (CZeStreamCopy* copy : {m_videoCopy.get(), m_audioCopy.get()})
    if (copy) copy->setCut(m_t0, m_tEnd);
  m_subtitleTimeline.ownClock = m_options.subtitleSource != nullptr;
  if (m_options.subtitleSource) m_subtitleTimeline.firstPicture = subtitleFilePlace();
  if (m_options.softSubtitles && (m_videoOut || m_videoCopy))
    m_softTrack.reset(new CZeSubtitleTrackWriter(m_subtitles, m_subtitleTimeline, m_muxer, m_t0, m_tEnd));
  double total = static_cast<double>(sourceEnd() - m_t0) / kUnits;
  if (m_options.durationSeconds >= 0 && (total <= 0 || m_options.durationSeconds < total))
    total = m_options.durationSeconds;
  m_totalSeconds = total > 0 ? total : 0;
  m_result.secondsTotal = m_totalSeconds;

  while (!stopped()) {
    takeNextFrames();
    bool videoOutDone = !m_videoOut || m_videoDone || (m_videoEnded && !m_pendingVideo);
    bool audioOutDone = !m_audioOut || m_audioDone || (m_audioEnded && !m_pendingAudio);
    if (videoOutDone && audioOutDone) break;
    bool videoNext = m_pendingVideo && !m_videoDone;
    bool audioNext = m_pendingAudio && !m_audioDone;
    if (videoNext && audioNext) {
      videoNext = m_pendingVideo->GetTimestamp() <= m_pendingAudio->GetTimestamp();
      audioNext = !videoNext;
    }
    if (videoNext) {
      CZeVideoFrame* f = m_pendingVideo;
      m_pendingVideo = nullptr;
      writeCopiesUntil(f->GetTimestamp());
      processVideo(f);
    } else if (audioNext) {
      writeCopiesUntil(m_pendingAudio->GetTimestamp());
      processAudio(m_pendingAudio);
      m_pendingAudio->SignalSemaSucceed();
      m_pendingAudio = nullptr;
    } else {
      break;
    }
    if (encoderFailed()) break;
  }
  writeCopiesUntil(kNoEnd);
  // Decoding that stopped for want of memory cut the output short.
  if (m_result.error.empty() && decodingFailed()) m_result.error = kOutOfMemory;
  for (CZeStreamCopy* copy : {m_videoCopy.get(), m_audioCopy.get()})
    if (copy && copy->failed() && m_result.error.empty() && !noteStorageError())
      m_result.error = "a copied packet could not be written";
  finish();
  m_result.videoFrames = m_videoCopy ? m_videoCopy->written() : m_written;
  m_result.seconds = doneSeconds();
  errno = 0;
  bool finished = m_muxer.finishMuxer();
  if (!finished) noteStorageError();
  // A stop that came while the last picture was repeated or the sound was
  // padded also cut the output short.
  m_result.interrupted = stopped();
  if (!finished && m_result.error.empty()) m_result.error = "the output file could not be finished";
  // A damaged source can decode to nothing an encoder turns into a packet (no
  // picture, sound shorter than one output sample); a file without a packet
  // is no conversion, and some containers cannot even be read back then.
  // A video profile promises pictures: its sound alone is no conversion.
  bool nothing = m_videoCopy  ? m_videoCopy->written() == 0
                 : m_videoOut ? m_written == 0
                 : m_audioCopy ? m_audioCopy->written() == 0
                               : m_audioOutEnd * m_silenceRate < kUnits;
  if (m_result.error.empty() && !m_result.interrupted && nothing)
    m_result.error = m_options.startSeconds > 0 ? "nothing to convert after the start time"
                     : m_videoOut              ? "no picture could be encoded"
                                               : "the input gave nothing to encode";
  // An audio stream that gives no sound at all would leave a track of padding
  // silence: the wrong stream, not a conversion.
  if (m_result.error.empty() && !m_result.interrupted && m_audioIn && m_audioOut && m_soundFramesIn == 0)
    m_result.error = "audio stream " + std::to_string(m_decoder.GetAudioStreamIndex()) +
                     " delivers no sound; choose another with --audio-stream";
  m_result.finished = finished;
  m_result.wroteMedia = m_videoCopy  ? m_videoCopy->written() > 0
                       : m_videoOut ? m_written > 0
                       : m_audioCopy ? m_audioCopy->written() > 0
                                     : m_result.audioSamples > 0;
  m_result.ok = finished && m_result.error.empty() && !m_result.interrupted;
  report(true);
  return m_result;
}

}  // namespace

LoopResult RunConversionLoop(CZeDecoder& decoder, CZeMuxerContext& profile, const std::string& writePath,
                             const LoopOptions& options, std::atomic<bool>& stop, const LoopProgress& progress) {
  LoopResult result;
  std::u16string path = ZePathToUtf16(writePath);
  ZeOutputTags tags = ZeOutputTagsOf(decoder, options.startSeconds, options.durationSeconds);
  CZeCodecParameters video, audio;
  ZeStreamCopies copies;
  // Parameters that cannot be had stay empty, and the muxer refuses them.
  if (options.copyVideo) decoder.GetCodecParameters(ZE_STREAM_KIND_VIDEO, &video);
  if (options.copyAudio) decoder.GetCodecParameters(ZE_STREAM_KIND_AUDIO, &audio);
  copies.video = options.copyVideo ? &video : nullptr;
  copies.audio = options.copyAudio ? &audio : nullptr;
  std::unique_ptr<CZeMuxer> muxer(new CZeMuxer(path.c_str(), &profile, options.videoTuning, tags, copies,
                                               options.subtitleHeader.c_str()));
  if (!muxer->isMuxerOK()) {
    result.error = "the output could not be opened";
    return result;
  }
  {
    Conversion conversion(decoder, *muxer, profile, options, stop, progress);
    result = conversion.run();
  }
  return result;
}

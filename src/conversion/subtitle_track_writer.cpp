/*
 * Feeds subtitle frames from a decoder to the muxer while holding at most one borrowed frame,
 * m_next, which was fetched but may not be due yet. writeStartedBy drains what has started by a
 * given time, and writeRest finishes the track up to its end. Both fetch through
 * ZeNextSubtitleFrame, which shifts the times, pass the frame to write for clipping, and hand it
 * back with release.
 */
#include "conversion/subtitle_track_writer.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <duvizeziru/core/semaphore.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/muxer/muxer.h>

namespace {

// How long the end waits for a subtitle the decoder is still reading.
const int kRestWaitMs = 2000;
const int64_t kUnitsPerMicrosecond = ZE_TIME_UNITS_PER_SECOND / 1000000;
const int64_t kUnitsPerMillisecond = ZE_TIME_UNITS_PER_SECOND / 1000;

}  // namespace

CZeSubtitleFrame* ZeNextSubtitleFrame(CZeDecoder& source, const ZeSubtitleTimeline& timeline, int waitMs) {
  // A subtitle file is read by a decoder of its own, which nothing else
  // holds up: its next line is waited for rather than missed by a picture
  // that comes before the decoder has had its turn.
  if (timeline.ownClock && waitMs < 0) waitMs = ZE_INFINITE;
  CZeSubtitleFrame* frame = waitMs < 0 ? source.GetNextSubtitleFrame() : source.WaitNextSubtitleFrame(waitMs);
  AVSubtitle* record = frame ? frame->GetSubtitle() : nullptr;
  // The sum is in 100 ns units but pts is in microseconds: an origin of 5 s plus a first picture
  // at 1 s is 60,000,000 units, so 6,000,000 is added.
  if (timeline.ownClock && record && record->pts != AV_NOPTS_VALUE)
    record->pts += (source.GetTimeOrigin() + timeline.firstPicture) / kUnitsPerMicrosecond;
  return frame;
}

CZeSubtitleTrackWriter::CZeSubtitleTrackWriter(CZeDecoder& source, const ZeSubtitleTimeline& timeline,
                                               CZeMuxer& muxer, int64_t start, int64_t end)
    : m_source(source), m_timeline(timeline), m_muxer(muxer), m_start(start), m_end(end) {}

CZeSubtitleTrackWriter::~CZeSubtitleTrackWriter() { release(); }

void CZeSubtitleTrackWriter::release() {
  if (m_next) m_next->SignalSemaSucceed();
  // Cleared so that a second call, such as the destructor's, does not signal the same frame twice.
  m_next = nullptr;
}

void CZeSubtitleTrackWriter::writeStartedBy(int64_t time) {
  for (;;) {
    if (!m_next) m_next = ZeNextSubtitleFrame(m_source, m_timeline, -1);
    if (!m_next) return;
    int64_t start = m_next->GetDisplayStartTime();
    // A frame that starts later stays in m_next for the next call. One without a start time is not
    // held, as it would block those behind it; write skips it.
    if (start != ZE_NOPTS_VALUE && start > time) return;
    write(*m_next);
    release();
  }
}

void CZeSubtitleTrackWriter::writeRest(int64_t limit) {
  // Narrowing m_end itself makes write cut at the limit too.
  m_end = std::min(m_end, limit);
  for (;;) {
    if (!m_next) m_next = ZeNextSubtitleFrame(m_source, m_timeline, kRestWaitMs);
    if (!m_next) return;
    int64_t start = m_next->GetDisplayStartTime();
    if (start != ZE_NOPTS_VALUE && start >= m_end) return;
    write(*m_next);
    release();
  }
}

void CZeSubtitleTrackWriter::write(CZeSubtitleFrame& frame) {
  AVSubtitle* record = frame.GetSubtitle();
  int64_t start = frame.GetDisplayStartTime();
  if (!record || start == ZE_NOPTS_VALUE) return;
  int64_t end = frame.GetDisplayEndTime();
  if (end <= m_start || start >= m_end) return;
  start = std::max(start, m_start);
  end = std::min(end, m_end);
  // With output from 10 s to 20 s, a frame shown from 8 s to 12 s is clipped to 10-12 s: pts
  // becomes 0 and end_display_time 2000. The display times are milliseconds counted from pts, so
  // the start offset, already part of start, must be zeroed.
  record->pts = (start - m_start) / kUnitsPerMicrosecond;
  record->start_display_time = 0;
  record->end_display_time = static_cast<uint32_t>((end - start) / kUnitsPerMillisecond);
  m_muxer.writeSubpFrame(&frame);
}

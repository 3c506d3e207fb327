/*
 * Owns one zeroed AVSubtitle record per frame and turns its times into display times.
 * ReleaseSubtitle frees the contents but keeps the record for refilling; the destructor frees
 * both. The record is null if its allocation failed, so methods that read it test for that first.
 */
#include <duvizeziru/frames/subtitle_frame.h>

#include <string.h>

#include <limits>

#include <duvizeziru/core/time_units.h>

#include "frames/subtitle_rect.h"
#include "subtitles/subtitle_styles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace {

// A subtitle without a duration stays up this long.
const uint32_t kDefaultDisplayMilliseconds = 2000;

// Presentation time (microseconds) plus a display offset (milliseconds) in
// 100 ns units; far-off times saturate instead of overflowing.
int64_t displayTime(int64_t pts, uint32_t offsetMilliseconds) {
  // The marker must pass through unchanged; adding an offset would turn it into an ordinary time.
  if (pts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  const int64_t start = ZeToTimeUnits(pts, 1, AV_TIME_BASE, ZeRounding::TowardZero);
  const int64_t offset = ZeToTimeUnits(offsetMilliseconds, 1, 1000, ZeRounding::TowardZero);
  // With pts 1000000 and offset 500 this is 10000000 + 5000000 = 15000000. The offset is never
  // negative, so the subtraction cannot overflow.
  return start > std::numeric_limits<int64_t>::max() - offset ? std::numeric_limits<int64_t>::max()
                                                              : start + offset;
}

AVSubtitle* newRecord() { return static_cast<AVSubtitle*>(av_mallocz(sizeof(AVSubtitle))); }

}  // namespace

CZeSubtitleFrame::CZeSubtitleFrame() : m_subtitle(newRecord()) {}

CZeSubtitleFrame::CZeSubtitleFrame(CZeCriticalQueue* owner)
    : CZeSemaObject(owner), m_subtitle(newRecord()) {}

CZeSubtitleFrame::~CZeSubtitleFrame() {
  ReleaseSubtitle();
  av_freep(&m_subtitle);
}

// Accepts an empty slot and leaves the slot null, so freeing it twice does no harm.
void ZeFreeSubtitleRect(AVSubtitleRect** rect) {
  if (!*rect) return;
  for (int plane = 0; plane < 4; ++plane) av_freep(&(*rect)->data[plane]);
  av_freep(&(*rect)->text);
  av_freep(&(*rect)->ass);
  av_freep(rect);
}

void CZeSubtitleFrame::ReleaseSubtitle() {
  if (!m_subtitle) return;
  for (unsigned i = 0; m_subtitle->rects && i < m_subtitle->num_rects; ++i)
    ZeFreeSubtitleRect(&m_subtitle->rects[i]);
  av_freep(&m_subtitle->rects);
  // Resets num_rects along with the freed array, so a second release finds nothing to free.
  memset(m_subtitle, 0, sizeof(*m_subtitle));
  m_styles.reset();
}

const char* CZeSubtitleFrame::GetAssText(unsigned index) const {
  if (!m_subtitle || !m_subtitle->rects || index >= m_subtitle->num_rects) return nullptr;
  const AVSubtitleRect* rect = m_subtitle->rects[index];
  return rect && (rect->type == SUBTITLE_ASS || rect->type == SUBTITLE_TEXT) ? rect->ass : nullptr;
}

const char* CZeSubtitleFrame::GetAssHeader() const {
  // The text belongs to m_styles, which ReleaseSubtitle drops.
  return m_styles ? m_styles->header.c_str() : nullptr;
}

int64_t CZeSubtitleFrame::GetTimestamp() const { return m_subtitle ? m_subtitle->pts : 0; }

void CZeSubtitleFrame::SetTimestamp(int64_t timestamp) {
  if (m_subtitle) m_subtitle->pts = timestamp;
}

int64_t CZeSubtitleFrame::GetDisplayStartTime() const {
  if (!m_subtitle) return 0;
  int64_t start = displayTime(m_subtitle->pts, m_subtitle->start_display_time);
  return start == AV_NOPTS_VALUE ? ZE_NOPTS_VALUE : start;
}

int64_t CZeSubtitleFrame::GetDisplayEndTime() {
  if (!m_subtitle) return 0;
  // Equal times mean no duration: 0 and 0 become 0 and 2000. The end is written into the record,
  // so HasOwnDisplayEnd returns true afterwards; ask it first.
  if (m_subtitle->end_display_time == m_subtitle->start_display_time)
    m_subtitle->end_display_time = m_subtitle->start_display_time + kDefaultDisplayMilliseconds;
  int64_t end = displayTime(m_subtitle->pts, m_subtitle->end_display_time);
  return end == AV_NOPTS_VALUE ? ZE_NOPTS_VALUE : end;
}

// One decoded subtitle with its timing, pooled by the subtitle frame queue,
// and its blending onto video frames.
#pragma once

#include <stdint.h>

#include <memory>

#include <duvizeziru/queue/critical_queue.h>

struct AVSubtitle;
struct AVSubtitleRect;
struct ZePicture;
struct ZeSubtitleStyles;
class CZeVideoFrame;

// Threads: a subtitle frame is used by one thread at a time as it passes
// through its queue (the decoder's subtitle thread fills it, the host or the
// muxer reads it).
class ZE_EXPORT CZeSubtitleFrame : public CZeSemaObject {
public:
  // Both allocate a cleared subtitle record (FFmpeg's allocator) that the
  // frame owns; when memory runs out the frame has no record.
  CZeSubtitleFrame();
  explicit CZeSubtitleFrame(CZeCriticalQueue* owner);
  // Releases the record's contents (ReleaseSubtitle) and the record.
  ~CZeSubtitleFrame() override;
  // Copies would share the record and free it twice.
  CZeSubtitleFrame(const CZeSubtitleFrame&) = delete;
  CZeSubtitleFrame& operator=(const CZeSubtitleFrame&) = delete;

  // The record, owned by the frame (null when it could not be allocated).
  // Whatever a decoder stores in it must come from FFmpeg's allocator: the
  // rectangles, their planes data[0..3], text and ass, and the array.
  AVSubtitle* GetSubtitle() const { return m_subtitle; }

  // Frees everything the record holds (every rectangle with its planes, text
  // and ASS text, then the rectangle array) and leaves it all zero, ready to
  // be decoded into again; the styles are let go too. Safe on an already
  // cleared record.
  void ReleaseSubtitle();

  // Makes this record a copy of source's: its times, its styles, and every rectangle
  // with its bitmap (data[0]), palette (data[1], room for 256 entries), text
  // and ASS text. The rectangles and buffers this record already holds are
  // reused where they are big enough, as their fields tell (linesize[0] * h
  // bitmap bytes, nb_colors palette entries, the texts' lengths), so copying
  // subtitles of one size again and again allocates nothing. False, with
  // this record left cleared, when memory runs out, a bitmap is stored
  // bottom up, or either frame has no record.
  bool CopySubtitle(const CZeSubtitleFrame& source);

  // Text subtitles as ASS: the event of rectangle index ("ReadOrder,Layer,
  // Style,Name,MarginL,MarginR,MarginV,Effect,Text", SubRip and plain text
  // converted, markup included), and the styles header ([Script Info] and
  // [V4+ Styles]) its Style names, the stream's own for ASS/SSA and a
  // default one (white, black outline) for the other text formats. Null for
  // bitmap subtitles, a rectangle without ASS text or an index past the
  // last.
  const char* GetAssText(unsigned index) const;
  const char* GetAssHeader() const;
  // The stream's styles and fonts, shared by its frames; set by the decoder.
  const std::shared_ptr<const ZeSubtitleStyles>& GetStyles() const { return m_styles; }
  void SetStyles(std::shared_ptr<const ZeSubtitleStyles> styles) { m_styles = std::move(styles); }

  // Whether the record carries a display end of its own, one different from
  // its display start. One without is shown for GetDisplayEndTime's default,
  // which that call then stores, after which this is true.
  bool HasOwnDisplayEnd() const;

  // Presentation time in microseconds; 0 without a record. Setting is
  // ignored without a record.
  int64_t GetTimestamp() const;
  void SetTimestamp(int64_t timestamp);

  // Start and end of display in 100 ns units: the presentation time plus the
  // record's display start or end (milliseconds). A subtitle whose display
  // end equals its display start is shown for 2 seconds: GetDisplayEndTime
  // stores start + 2000 ms as the record's display end. Both give
  // ZE_NOPTS_VALUE when the record has no presentation time, 0 without a
  // record.
  int64_t GetDisplayStartTime() const;
  int64_t GetDisplayEndTime();

  // Blends every rectangle onto frame: bitmaps into a planar YUV 4:2:0
  // picture with their palette's alpha, texts drawn white in the bottom
  // 80/600 of the frame (which converts the frame to a drawing format, BGRA
  // for YUV frames); an ASS rectangle without plain text is drawn the same
  // way from its event's text without override tags. This plain drawing is
  // the route for text when libass cannot render it (the converter burns
  // text through libass). A rectangle that fails logs "Blend subtitle error!!!!!"
  // and the others are still blended. False only for a null frame. Caller
  // holds both frames.
  bool BlendSubtitle(CZeVideoFrame* frame);

private:
  bool BlendSubtitleRect(CZeVideoFrame* frame, const AVSubtitleRect* rect);
  bool BlendSubtitleRect(ZePicture* picture, const AVSubtitleRect* rect, int imageWidth,
                         int imageHeight);
  bool blendTextRect(CZeVideoFrame* frame, const char* text);

  AVSubtitle* m_subtitle;
  std::shared_ptr<const ZeSubtitleStyles> m_styles;
};

// Pools subtitle frames; the decoder holds one of capacity 16.
class ZE_EXPORT CZeSubtitleFrameQueue : public CZeTypedFrameQueue<CZeSubtitleFrame> {
public:
  using CZeTypedFrameQueue::CZeTypedFrameQueue;
  CZeSubtitleFrameQueue() : CZeTypedFrameQueue(32) {}

protected:
  // A new frame owned by this queue, or null when memory for the frame or
  // its record runs out.
  CZeSemaObject* CreateObject() override;
};

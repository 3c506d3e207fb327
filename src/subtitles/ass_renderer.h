// Text subtitles drawn with libass: one renderer per conversion holds the
// track the events of the burnt stream collect in and draws the events due
// at each picture's time onto it.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

struct ZeSubtitleStyles;
class CZeSubtitleFrame;
class CZeVideoFrame;

class CZeAssRenderer {
public:
  CZeAssRenderer();
  ~CZeAssRenderer();
  CZeAssRenderer(const CZeAssRenderer&) = delete;
  CZeAssRenderer& operator=(const CZeAssRenderer&) = delete;

  // Adds the ASS events of frame (times from its display start and end) to
  // the track, made from the frame's styles on first use and again when the
  // styles change. False when the frame is not for libass: it has no ASS
  // events or styles, or libass cannot be started; the caller then draws it
  // the plain way. An event too long to lay out, or one libass cannot read,
  // is left out; the first of them is warned about.
  bool AddEvents(CZeSubtitleFrame& frame);

  // Draws the events shown at time (100 ns units) onto frame. Nothing when
  // no event was ever added.
  void Blend(CZeVideoFrame* frame, int64_t time);

private:
  struct Handles;
  bool start();
  bool useStyles(const std::shared_ptr<const ZeSubtitleStyles>& styles);
  void addEvent(const char* event, long long startMs, long long durationMs);
  void warnOnce(const char* message);

  std::unique_ptr<Handles> m_handles;
  std::shared_ptr<const ZeSubtitleStyles> m_styles;
  bool m_failed = false;
  bool m_warned = false;
  int m_width = 0, m_height = 0;
  std::vector<uint32_t> m_palette;
  std::vector<char> m_eventBuffer;
};

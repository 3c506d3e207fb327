// A soft subtitle track's way from the decoder into the muxer: every
// subtitle frame, in order, moved onto the output's timeline.
#pragma once

#include <stdint.h>

class CZeDecoder;
class CZeMuxer;
class CZeSubtitleFrame;

// How a source's subtitle times reach the film's timeline. The film's own
// streams count on it already. A subtitle file's decoder counts from its
// first line, which it learns only on reading it, so that origin is taken
// frame by frame; the file's zero goes to firstPicture (100 ns units).
struct ZeSubtitleTimeline {
  bool ownClock = false;
  int64_t firstPicture = 0;
};

// The next subtitle frame of source as GetNextSubtitleFrame (waitMs < 0)
// or WaitNextSubtitleFrame lend it, its time moved onto the film's timeline.
// A subtitle file's next frame is always waited for, until its decoder ends.
CZeSubtitleFrame* ZeNextSubtitleFrame(CZeDecoder& source, const ZeSubtitleTimeline& timeline, int waitMs);

class CZeSubtitleTrackWriter {
public:
  // Source times (moved by timeline) from start, the output's zero, up to
  // end are written; source and muxer outlive the writer.
  CZeSubtitleTrackWriter(CZeDecoder& source, const ZeSubtitleTimeline& timeline, CZeMuxer& muxer, int64_t start,
                         int64_t end);
  ~CZeSubtitleTrackWriter();
  CZeSubtitleTrackWriter(const CZeSubtitleTrackWriter&) = delete;
  CZeSubtitleTrackWriter& operator=(const CZeSubtitleTrackWriter&) = delete;

  // Writes the frames the decoder has ready that start by time (source
  // time, 100 ns units). Never waits.
  void writeStartedBy(int64_t time);
  // Writes every frame left that starts before the end and before limit
  // (source time: where the pictures end), cut at it, waiting for the
  // decoder to deliver them (at most a few seconds without one).
  void writeRest(int64_t limit);

private:
  // A frame before start is dropped, one crossing it clipped to it, one
  // crossing the end cut at it.
  void write(CZeSubtitleFrame& frame);
  void release();

  CZeDecoder& m_source;
  ZeSubtitleTimeline m_timeline;
  CZeMuxer& m_muxer;
  int64_t m_start, m_end;
  CZeSubtitleFrame* m_next = nullptr;
};

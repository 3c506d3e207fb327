// One file in the conversion queue: what probing found, what the user chose
// for it, and how its conversion goes.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

// A stream of the input as the user picks it: its place among the streams
// of its kind and a short description ("eng, AC-3, 6 ch").
struct TrackInfo {
  int kindIndex = 0;
  QString label;
};

// A DVD title as the title picker offers it, with the tracks it holds.
struct TitleInfo {
  int index = 0;  // from 1, as the disc numbers them
  double lengthSeconds = 0;
  QString label;  // "Title 2: 1:02:03, 12 chapters"
  QVector<TrackInfo> audioTracks, subtitleTracks;
};

enum class RowState {
  Probing,     // being read
  Unreadable,  // not a media file the library opens
  Waiting,     // ready to convert
  Converting,
  Done,
  Failed,
  Cancelled,
};

// The subtitle track choice that means "none".
constexpr int kNoSubtitles = -1;

struct QueueItem {
  quint64 id = 0;  // stays with the row when rows move
  QString inputPath;
  QString outputPath;  // what the conversion writes; the free name chosen once done
  RowState state = RowState::Probing;
  QString error;  // one sentence when Unreadable or Failed

  double lengthSeconds = 0;
  QVector<TrackInfo> videoTracks, audioTracks, subtitleTracks;
  QImage thumbnail;
  QVector<TitleInfo> titles;  // a DVD's titles; empty for other files
  int title = 0;              // the DVD title converted; 0 for other files

  int audioTrack = 0;                // among audioTracks
  int subtitleTrack = kNoSubtitles;  // among subtitleTracks
  double cutStart = 0;               // seconds
  double cutEnd = 0;                 // seconds; 0 = to the end

  double fraction = 0;  // of the conversion
  double speed = 0;     // media seconds written per wall second
  double secondsLeft = -1;
  QStringList log;  // the library's messages about this file
};

QString RowStateName(RowState state);
// True for the rows a start takes up again: ready ones only.
inline bool IsConvertible(RowState state) { return state == RowState::Waiting; }
// True for the rows Retry puts back in the queue.
inline bool IsRetryable(RowState state) {
  return state == RowState::Failed || state == RowState::Cancelled || state == RowState::Done;
}

// What the queue shows of an input before converting it: its length, its
// streams and a thumbnail, read through the library.
#pragma once

#include <QImage>
#include <QString>
#include <QVector>

#include "queue_item.h"

struct ProbeResult {
  bool ok = false;
  QString error;  // one sentence when not ok
  double lengthSeconds = 0;
  QVector<TrackInfo> videoTracks, audioTracks, subtitleTracks;
  QImage thumbnail;
  QVector<TitleInfo> titles;  // a DVD's titles
  int mainTitle = 0;          // the longest, the one described above
};

// Reads path (a DVD: its main title, and the list of its titles); safe on
// any thread. thumbnailBox bounds the thumbnail.
ProbeResult ProbeMedia(const QString& path, const QSize& thumbnailBox);

/*
 * Turns one input path into a ProbeResult. The library's JSON facts come first and give the length
 * and the tracks by kind; if the path also reads as a disc, the main title's length, audio and
 * subtitle tracks replace them, while the video tracks stay. The thumbnail comes last because it
 * needs the final length and title. A failed first probe returns early with its error, but a path
 * without disc titles is still a good result.
 */
#include "media_probe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/input/disc_titles.h>

#include "picture_source.h"
#include "queue_model.h"

namespace {

// Joins the known facts of a stream: kind_index 0, language "eng", codec "ac3" and 6 channels give
// "1: eng, ac3, 6 ch". The language "und" means undetermined, so it is left out like an empty one.
QString trackLabel(const QJsonObject& s) {
  QStringList parts;
  const QString language = s.value("language").toString();
  if (!language.isEmpty() && language != "und") parts << language;
  const QString title = s.value("title").toString();
  if (!title.isEmpty()) parts << title;
  parts << s.value("codec").toString();
  const QString type = s.value("type").toString();
  if (type == "video")
    parts << QString("%1x%2").arg(s.value("display_width").toInt()).arg(s.value("height").toInt());
  if (type == "audio") parts << QString("%1 ch").arg(s.value("channels").toInt());
  return QString("%1: %2").arg(s.value("kind_index").toInt() + 1).arg(parts.join(", "));
}

void readTracks(const QJsonArray& streams, ProbeResult& result) {
  for (const QJsonValue& value : streams) {
    const QJsonObject s = value.toObject();
    const QString type = s.value("type").toString();
    QVector<TrackInfo>* kind = type == "video"      ? &result.videoTracks
                               : type == "audio"    ? &result.audioTracks
                               : type == "subtitle" ? &result.subtitleTracks
                                                    : nullptr;
    // A stream of another type has no list and is skipped.
    if (kind) kind->push_back({s.value("kind_index").toInt(), trackLabel(s)});
  }
}

// The position in the disc's list becomes the kindIndex, from 0, while the label counts from 1.
QVector<TrackInfo> discTracks(const std::vector<ZeDiscTrack>& tracks) {
  QVector<TrackInfo> out;
  for (size_t i = 0; i < tracks.size(); ++i)
    out.push_back({static_cast<int>(i), QString("%1: %2").arg(i + 1).arg(QString::fromStdString(tracks[i].name))});
  return out;
}

// The disc's titles, with the tracks each holds; false when path is no disc.
bool readTitles(const QString& path, ProbeResult& result) {
  const std::string file = QFile::encodeName(path).toStdString();
  std::vector<ZeDiscTitle> titles;
  std::string error;
  // Nothing is written to result before this check, so for a plain file mainTitle stays 0 and the
  // JSON's tracks stand.
  if (!ZeIsDiscPath(file) || !ZeReadDiscTitles(file, &titles, &error)) return false;
  for (const ZeDiscTitle& t : titles) {
    TitleInfo info;
    info.index = t.index;
    info.lengthSeconds = t.lengthSeconds;
    info.label = QObject::tr("Title %1: %2, %n chapter(s)", nullptr, static_cast<int>(t.chapterSeconds.size()))
                     .arg(t.index)
                     .arg(FormatDuration(t.lengthSeconds));
    info.audioTracks = discTracks(t.audio);
    info.subtitleTracks = discTracks(t.subtitles);
    result.titles.push_back(info);
  }
  result.mainTitle = ZeMainDiscTitle(titles);
  return true;
}

// A picture a little into the file: the first ones are often black.
double thumbnailTime(double length) { return length > 0 ? std::min(length * 0.1, 10.0) : 0; }

}  // namespace

ProbeResult ProbeMedia(const QString& path, const QSize& thumbnailBox) {
  ProbeResult result;
  std::string json, error;
  if (!ZeProbeMediaJson(QFile::encodeName(path).toStdString(), json, error)) {
    result.error = QString::fromStdString(error);
    return result;
  }
  // Facts absent from the JSON read as 0 or an empty list, so they do not make the probe fail.
  const QJsonObject facts = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  result.ok = true;
  result.lengthSeconds = facts.value("length_seconds").toDouble();
  readTracks(facts.value("streams").toArray(), result);
  // A disc's tracks are its main title's, named as the disc names them.
  if (readTitles(path, result)) {
    for (const TitleInfo& t : result.titles) {
      if (t.index != result.mainTitle) continue;
      result.lengthSeconds = t.lengthSeconds;
      result.audioTracks = t.audioTracks;
      result.subtitleTracks = t.subtitleTracks;
    }
  }
  if (!result.videoTracks.isEmpty())
    result.thumbnail = PictureAt(path, thumbnailTime(result.lengthSeconds), thumbnailBox, result.mainTitle);
  return result;
}

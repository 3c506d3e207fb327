/*
 * Carries one OutputSettings value between its four forms: the panel's state, the stored user
 * settings, a configured library profile and a preset blob. BuildConfiguredProfile looks each
 * choice up in the lists of the profile's codecs and refuses what they lack; PresetBlob serialises
 * that same profile, and SettingsFromPreset reads the used entries back out of a loaded one.
 * Choices travel as names and values rather than list indices, so they are matched afresh against
 * whichever profile is built. OutputPathFor stands apart and derives a file name without touching
 * the disk's contents.
 */
#include "output_settings.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <duvizeziru/api/profile_api.h>
#include <duvizeziru/api/last_error.h>
#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/catalogue/profile_builder.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

// Compares each field of the struct; a field added there must be added here too, or a change to it
// goes unnoticed.
bool OutputSettings::operator==(const OutputSettings& o) const {
  return profileName == o.profileName && size == o.size && frameRate == o.frameRate &&
         videoBitrate == o.videoBitrate && quality == o.quality && audioBitrate == o.audioBitrate &&
         channels == o.channels && subtitles == o.subtitles && outputFolder == o.outputFolder &&
         existing == o.existing;
}

namespace {

// A null name becomes an empty string, which in OutputSettings means the profile's default.
QString text(const ZeWChar* s) { return s ? QString::fromUtf16(s) : QString(); }

// The index of the entry whose name (or value) matches; -1 when none does.
template <class Matches>
int findEntry(int count, Matches matches) {
  // The first match wins if a list holds the same entry twice.
  for (int i = 0; i < count; ++i)
    if (matches(i)) return i;
  return -1;
}

// Applies the choices one by one and stops at the first the profile lacks. The context may then be
// half changed, which does no harm because BuildConfiguredProfile discards the whole profile on
// failure.
bool chooseVideo(CZeEncodecContext& c, const OutputSettings& s, QString& error) {
  if (!s.size.isEmpty()) {
    int i = findEntry(c.getSupportResolutionCount(),
                      [&](int k) { return text(c.getSupportResolutionName(k)) == s.size; });
    // The comma expression sets error and then returns false.
    if (i < 0) return error = QObject::tr("The profile offers no size %1.").arg(s.size), false;
    c.setUsedResolution(i);
  }
  if (!s.frameRate.isEmpty()) {
    int i = findEntry(c.getSupportFramerateCount(),
                      [&](int k) { return text(c.getSupportFrameRateName(k)) == s.frameRate; });
    if (i < 0) return error = QObject::tr("The profile offers no frame rate %1.").arg(s.frameRate), false;
    c.setUsedFramerate(i);
  }
  if (s.videoBitrate > 0) {
    int i = findEntry(c.getSupportBitrateCount(), [&](int k) { return c.getSupportBitrate(k) == s.videoBitrate; });
    if (i < 0) return error = QObject::tr("The profile offers no video bitrate %1.").arg(s.videoBitrate), false;
    c.setUsedBitrate(i);
  }
  // Quality is a fixed scale, not a list of the profile's, so a value outside it, such as the
  // default -1, leaves the profile's own quality instead of raising an error.
  if (s.quality >= ZE_QUALITY_HIGHEST && s.quality <= ZE_QUALITY_LOWEST)
    c.setCodecQuality(static_cast<ZeCodecQuality>(s.quality));
  return true;
}

// Works as chooseVideo does, on the audio codec's own lists; 0 skips a lookup.
bool chooseAudio(CZeEncodecContext& c, const OutputSettings& s, QString& error) {
  if (s.audioBitrate > 0) {
    int i = findEntry(c.getSupportBitrateCount(), [&](int k) { return c.getSupportBitrate(k) == s.audioBitrate; });
    if (i < 0) return error = QObject::tr("The profile offers no audio bitrate %1.").arg(s.audioBitrate), false;
    c.setUsedBitrate(i);
  }
  if (s.channels > 0) {
    int i = findEntry(c.getSupportChannelCount(), [&](int k) { return c.getSupportChannel(k) == s.channels; });
    if (i < 0) return error = QObject::tr("The profile offers no %1 channel output.").arg(s.channels), false;
    c.setUsedChannel(i);
  }
  return true;
}

}  // namespace

std::unique_ptr<CZeMuxerContext> BuildConfiguredProfile(const ZeCatalogueProfile& entry,
                                                        const OutputSettings& settings, QString& error) {
  std::string why;
  std::unique_ptr<CZeMuxerContext> profile(ZeBuildProfile(entry, why));
  if (!profile) {
    error = QString::fromStdString(why);
    return nullptr;
  }
  CZeEncodecContext* video = profile->getUsedVideoCodec();
  CZeEncodecContext* audio = profile->getUsedAudioCodec();
  // A profile may lack a video or an audio codec. The choices for the absent one are then ignored,
  // not refused, so an audio profile builds even with a size set.
  if ((video && !chooseVideo(*video, settings, error)) || (audio && !chooseAudio(*audio, settings, error)))
    return nullptr;
  return profile;
}

// The base name keeps all but the last suffix: "trip.day1.mkv" becomes "trip.day1.mp4". The
// catalogue's first extension is used, and ".mp4" when there is no entry or it lists none.
QString OutputPathFor(const QString& input, const OutputSettings& settings, const ZeCatalogueProfile* entry) {
  const QFileInfo in(input);
  const QString folder = settings.outputFolder.isEmpty() ? in.absolutePath() : settings.outputFolder;
  const QString extension = entry && !entry->extensions.empty()
                                ? QString::fromStdString(entry->extensions.front())
                                : QStringLiteral(".mp4");
  QString path = QDir(folder).filePath(in.completeBaseName() + extension);
  // Same folder, same extension: the output would be the input.
  if (QFileInfo(path).absoluteFilePath() == in.absoluteFilePath())
    path = QDir(folder).filePath(in.completeBaseName() + QObject::tr(" (converted)") + extension);
  return path;
}

// The group and key names must match those LoadSettings reads. The two enums are stored as
// numbers, so reordering their enumerators would change what saved settings mean.
void SaveSettings(QSettings& store, const OutputSettings& s) {
  store.beginGroup("output");
  store.setValue("profile", s.profileName);
  store.setValue("size", s.size);
  store.setValue("frameRate", s.frameRate);
  store.setValue("videoBitrate", s.videoBitrate);
  store.setValue("quality", s.quality);
  store.setValue("audioBitrate", s.audioBitrate);
  store.setValue("channels", s.channels);
  store.setValue("subtitles", static_cast<int>(s.subtitles));
  store.setValue("folder", s.outputFolder);
  store.setValue("existing", static_cast<int>(s.existing));
  store.endGroup();
}

OutputSettings LoadSettings(const QSettings& store) {
  OutputSettings s;
  // The store is const, so no group can be opened; the full key is spelled out instead.
  auto value = [&store](const char* key, const QVariant& fallback) {
    return store.value(QString("output/") + key, fallback);
  };
  s.profileName = value("profile", QString()).toString();
  s.size = value("size", QString()).toString();
  s.frameRate = value("frameRate", QString()).toString();
  s.videoBitrate = value("videoBitrate", 0).toLongLong();
  s.quality = value("quality", -1).toInt();
  s.audioBitrate = value("audioBitrate", 0).toLongLong();
  s.channels = value("channels", 0).toInt();
  // The clamp keeps a stored number within the enum's three values: 7 becomes 2, Soft. A fourth
  // mode needs a wider range here.
  s.subtitles = static_cast<SubtitleMode>(std::clamp(value("subtitles", 0).toInt(), 0, 2));
  s.outputFolder = value("folder", QString()).toString();
  s.existing = static_cast<ExistingOutput>(std::clamp(value("existing", 0).toInt(), 0, 2));
  return s;
}

QByteArray PresetBlob(const ZeCatalogueProfile& entry, const OutputSettings& settings, QString& error) {
  std::unique_ptr<CZeMuxerContext> profile = BuildConfiguredProfile(entry, settings, error);
  if (!profile) return QByteArray();
  // The first call, with no buffer, asks for the size; the second fills a buffer of exactly that
  // size and must report the same number.
  const int32_t size = ZeSaveMuxerContextBlob(nullptr, 0, profile.get());
  QByteArray blob(size > 0 ? size : 0, '\0');
  if (size <= 0 || ZeSaveMuxerContextBlob(blob.data(), size, profile.get()) != size) {
    error = QString::fromUtf8(ZeGetLastErrorUtf8());
    return QByteArray();
  }
  return blob;
}

namespace {

// The quality a blob holds cannot be told from its bitrate: the bitrate
// stands for both.
void readVideoChoices(CZeEncodecContext& c, OutputSettings& s) {
  s.size = text(c.getSupportResolutionName(c.getUsedResolutionIndex()));
  s.frameRate = text(c.getSupportFrameRateName(c.getUsedFramerateIndex()));
  // Without a used entry the bitrate is 0, so building from these settings skips the lookup and
  // keeps the default.
  s.videoBitrate = c.getUsedBitrateIndex() >= 0 ? c.getUsedBitrate() : 0;
  s.quality = -1;
}

void readAudioChoices(CZeEncodecContext& c, OutputSettings& s) {
  s.audioBitrate = c.getUsedBitrateIndex() >= 0 ? c.getUsedBitrate() : 0;
  s.channels = c.getUsedChannelIndex() >= 0 ? c.getUsedChannel() : 0;
}

}  // namespace

// Nothing is written to settings until the blob has loaded, so a bad one leaves the caller's value
// alone.
bool SettingsFromPreset(const QByteArray& blob, const OutputSettings& base, OutputSettings& settings,
                        QString& error) {
  std::unique_ptr<CZeMuxerContext> profile(
      static_cast<CZeMuxerContext*>(ZeLoadMuxerContextBlob(blob.constData(), blob.size())));
  if (!profile) {
    error = QString::fromUtf8(ZeGetLastErrorUtf8());
    return false;
  }
  settings = base;
  settings.profileName = text(profile->getMuxerLongName());
  // Starts from defaults so that a preset without a video or audio codec clears those choices,
  // rather than letting the ones in base slip through.
  OutputSettings lists;
  if (CZeEncodecContext* video = profile->getUsedVideoCodec()) readVideoChoices(*video, lists);
  if (CZeEncodecContext* audio = profile->getUsedAudioCodec()) readAudioChoices(*audio, lists);
  settings.size = lists.size;
  settings.frameRate = lists.frameRate;
  settings.videoBitrate = lists.videoBitrate;
  settings.quality = lists.quality;
  settings.audioBitrate = lists.audioBitrate;
  settings.channels = lists.channels;
  return true;
}

// The output settings panel's state: the profile, the choices of its lists,
// subtitles, where outputs go and what happens to existing ones. The same
// state builds each conversion, is remembered between runs and saved as a
// preset.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include <duvizeziru/conversion/conversion.h>

class CZeMuxerContext;
class QSettings;
struct ZeCatalogueProfile;

enum class SubtitleMode { None, Burnt, Soft };
enum class ExistingOutput { Ask, Rename, Overwrite };

struct OutputSettings {
  QString profileName;
  // Entries of the profile's own lists; empty or 0 keeps the profile's default.
  QString size;       // "1280x720"
  QString frameRate;  // a frame-rate entry's name
  long long videoBitrate = 0;
  int quality = -1;  // a ZeCodecQuality, -1 = the profile's
  long long audioBitrate = 0;
  int channels = 0;
  SubtitleMode subtitles = SubtitleMode::None;
  QString outputFolder;  // empty: beside each input
  ExistingOutput existing = ExistingOutput::Ask;

  bool operator==(const OutputSettings& other) const;
  bool operator!=(const OutputSettings& other) const { return !(*this == other); }
};

// The catalogue profile with the settings' choices made, ready for a job or
// a preset; null with error when the profile cannot honour them.
std::unique_ptr<CZeMuxerContext> BuildConfiguredProfile(const ZeCatalogueProfile& entry,
                                                        const OutputSettings& settings, QString& error);

// Where input's conversion goes: the output folder (or the input's own),
// the input's name with the profile's extension; never the input itself.
QString OutputPathFor(const QString& input, const OutputSettings& settings, const ZeCatalogueProfile* entry);

void SaveSettings(QSettings& store, const OutputSettings& settings);
OutputSettings LoadSettings(const QSettings& store);

// Presets are the library's profile blobs: the configured profile, which
// holds its catalogue name and every list choice.
QByteArray PresetBlob(const ZeCatalogueProfile& entry, const OutputSettings& settings, QString& error);
// The profile and list choices a blob holds, over base (the panel's other
// settings stay); false with error for a blob that is not one.
bool SettingsFromPreset(const QByteArray& blob, const OutputSettings& base, OutputSettings& settings,
                        QString& error);

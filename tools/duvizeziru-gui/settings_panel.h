// The output settings: profile picker grouped by use, the chosen profile's
// own lists, subtitles, output folder, what to do with existing outputs.
#pragma once

#include <QWidget>

#include "output_settings.h"

class ProfileCatalogue;
class QComboBox;
class QLineEdit;
struct ZeCatalogueProfile;

class SettingsPanel : public QWidget {
  Q_OBJECT
public:
  // The picker's items hold their catalogue name under this role; group
  // titles hold none and cannot be chosen.
  static constexpr int ProfileNameRole = Qt::UserRole + 1;

  SettingsPanel(const ProfileCatalogue& catalogue, QWidget* parent = nullptr);

  OutputSettings settings() const;
  void setSettings(const OutputSettings& settings);
  // The names of the profiles the picker lets the user choose, in order.
  QStringList offeredProfiles() const;
  QComboBox* profilePicker() const { return m_profile; }

public Q_SLOTS:
  void chooseOutputFolder();

Q_SIGNALS:
  void changed();

private:
  void fillProfiles();
  void fillLists(const ZeCatalogueProfile* entry);
  QComboBox* addChoice(const QString& label, QWidget* parentForm);

  const ProfileCatalogue& m_catalogue;
  QComboBox* m_profile;
  QComboBox *m_size, *m_frameRate, *m_videoBitrate, *m_quality, *m_audioBitrate, *m_channels;
  QComboBox* m_subtitles;
  QLineEdit* m_folder;
  QComboBox* m_existing;
  bool m_filling = false;
};

// The catalogue's profiles as the profile picker offers them: only those
// that run with this build, each in one group.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include <duvizeziru/catalogue/catalogue.h>

enum class ProfileGroup { Devices, Web, Disc, Audio };

ProfileGroup GroupOf(const ZeCatalogueProfile& profile);
QString GroupTitle(ProfileGroup group);

class ProfileCatalogue {
public:
  // Reads the library's catalogue (ZeDefaultCataloguePath when path is empty).
  explicit ProfileCatalogue(const QString& path = QString());

  bool ok() const { return m_error.isEmpty(); }
  QString error() const { return m_error; }
  QString path() const { return m_path; }
  // Runnable profiles in catalogue order.
  const std::vector<ZeCatalogueProfile>& runnable() const { return m_runnable; }
  const ZeCatalogueProfile* find(const QString& name) const;
  // The profile for new outputs when the user chose none: the default of .mp4.
  QString defaultName() const;

private:
  QString m_path;
  QString m_error;
  std::vector<ZeCatalogueProfile> m_runnable;
};

/*
 * Loads the library's catalogue once and keeps the profiles that can run, which then serve
 * lookups, grouping and the default choice. The list does not change after construction, so
 * pointers into it hold as long as the catalogue does.
 */
#include "profile_catalogue.h"

#include <QCoreApplication>

#include <duvizeziru/catalogue/profile_builder.h>

namespace {

bool isDisc(const std::string& container) {
  for (const char* disc : {"dvd", "dvd-scale", "vcd", "svcd", "vob", "mpg"})
    if (container == disc) return true;
  return false;
}

bool isDevice(const std::string& container) {
  for (const char* device : {"dpg", "3gp", "3g2", "dv", "amr"})
    if (container == device) return true;
  return false;
}

}  // namespace

// The order matters: a profile without video is Audio whatever its container, so "amr" without
// video does not land in Devices. A container in neither list falls to Web.
ProfileGroup GroupOf(const ZeCatalogueProfile& profile) {
  if (profile.video.empty()) return ProfileGroup::Audio;
  if (isDisc(profile.container)) return ProfileGroup::Disc;
  if (isDevice(profile.container)) return ProfileGroup::Devices;
  return ProfileGroup::Web;
}

QString GroupTitle(ProfileGroup group) {
  switch (group) {
    case ProfileGroup::Devices: return QCoreApplication::translate("Profiles", "Devices");
    case ProfileGroup::Web: return QCoreApplication::translate("Profiles", "Web and computer");
    case ProfileGroup::Disc: return QCoreApplication::translate("Profiles", "DVD and disc");
    case ProfileGroup::Audio: return QCoreApplication::translate("Profiles", "Audio");
  }
  return QString();
}

ProfileCatalogue::ProfileCatalogue(const QString& path)
    : m_path(path.isEmpty() ? QString::fromStdString(ZeDefaultCataloguePath()) : path) {
  std::vector<ZeCatalogueProfile> all;
  std::string error;
  if (!ZeLoadCatalogue(m_path.toStdString(), all, error)) {
    // The runnable list stays empty here, and ok() turns false through the error text.
    m_error = QString::fromStdString(error);
    return;
  }
  for (ZeCatalogueProfile& p : all)
    if (ZeProfileUnavailableReason(p).empty()) m_runnable.push_back(std::move(p));
}

const ZeCatalogueProfile* ProfileCatalogue::find(const QString& name) const {
  return ZeFindCatalogueProfile(m_runnable, name.toStdString());
}

QString ProfileCatalogue::defaultName() const {
  const ZeCatalogueProfile* p = ZeDefaultProfileFor(m_runnable, ".mp4");
  // Without a default for .mp4 the first runnable profile serves; with none at all the name is
  // empty.
  if (!p && !m_runnable.empty()) p = &m_runnable.front();
  return p ? QString::fromStdString(p->name) : QString();
}

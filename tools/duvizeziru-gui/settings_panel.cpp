/*
 * Shows the output settings as a form and turns them into an OutputSettings and back. The profile
 * picker steers the rest: a new choice refills the size, rate, bitrate, quality and channel lists
 * from that profile's first video and audio entry, each list opening with a default entry that has
 * no data. settings() reads the data of the current entries, and setSettings() selects entries by
 * the same data. Lists are refilled under m_filling, which holds changed() back, so a profile
 * choice or a setSettings() call sends one signal, not one per box.
 */
#include "settings_panel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include "profile_catalogue.h"

namespace {

// Mbit/s serves only from 1000000 up and for whole tenths: 2500000 gives "2.5 Mbit/s", but 1250000
// gives "1250 kbit/s".
QString bitrateText(long long bps) {
  return bps >= 1000000 && bps % 100000 == 0 ? QObject::tr("%1 Mbit/s").arg(bps / 1e6)
                                             : QObject::tr("%1 kbit/s").arg(bps / 1000);
}

// Resets a list to "as the profile has it" followed by the entries.
template <class T, class Text>
void fillChoice(QComboBox* box, const std::vector<T>& entries, const QString& fallback, Text text) {
  box->clear();
  // The default entry carries an invalid QVariant, which settings() reads back as an empty string
  // or 0, standing for the profile's own value.
  box->addItem(QObject::tr("Profile default (%1)").arg(fallback), QVariant());
  for (const T& e : entries) box->addItem(text(e), QVariant::fromValue(e));
  box->setEnabled(!entries.empty());
}

// An invalid value and one the list lacks both end at entry 0, so a size kept from another profile
// falls back to the default instead of leaving the box blank.
void selectData(QComboBox* box, const QVariant& value) {
  int i = value.isValid() ? box->findData(value) : 0;
  box->setCurrentIndex(i < 0 ? 0 : i);
}

}  // namespace

SettingsPanel::SettingsPanel(const ProfileCatalogue& catalogue, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue) {
  auto* form = new QFormLayout(this);
  m_profile = new QComboBox(this);
  m_profile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  form->addRow(tr("&Profile:"), m_profile);
  m_size = addChoice(tr("Si&ze:"), this);
  m_frameRate = addChoice(tr("Fra&me rate:"), this);
  m_videoBitrate = addChoice(tr("Vi&deo bitrate:"), this);
  m_quality = addChoice(tr("Qua&lity:"), this);
  m_audioBitrate = addChoice(tr("A&udio bitrate:"), this);
  m_channels = addChoice(tr("C&hannels:"), this);
  m_subtitles = addChoice(tr("Su&btitles:"), this);
  m_subtitles->addItem(tr("None"), static_cast<int>(SubtitleMode::None));
  m_subtitles->addItem(tr("Burnt into the picture"), static_cast<int>(SubtitleMode::Burnt));
  m_subtitles->addItem(tr("Kept as a track"), static_cast<int>(SubtitleMode::Soft));

  auto* folderRow = new QHBoxLayout;
  m_folder = new QLineEdit(this);
  m_folder->setPlaceholderText(tr("Beside each input"));
  auto* browse = new QPushButton(tr("Bro&wse…"), this);
  folderRow->addWidget(m_folder, 1);
  folderRow->addWidget(browse);
  auto* folderLabel = new QLabel(tr("Output f&older:"), this);
  folderLabel->setBuddy(m_folder);
  form->addRow(folderLabel, folderRow);
  m_existing = addChoice(tr("E&xisting output:"), this);
  m_existing->addItem(tr("Ask"), static_cast<int>(ExistingOutput::Ask));
  m_existing->addItem(tr("Rename the new file"), static_cast<int>(ExistingOutput::Rename));
  m_existing->addItem(tr("Overwrite"), static_cast<int>(ExistingOutput::Overwrite));

  fillProfiles();
  // Connected after fillProfiles(), so building the picker does not run this; the fillLists() call
  // at the end does the first fill. Refilling comes before changed(), so that a listener calling
  // settings() finds the new profile's entries.
  connect(m_profile, &QComboBox::currentIndexChanged, this, [this] {
    fillLists(m_catalogue.find(m_profile->currentData(ProfileNameRole).toString()));
    if (!m_filling) Q_EMIT changed();
  });
  for (QComboBox* box : {m_size, m_frameRate, m_videoBitrate, m_quality, m_audioBitrate, m_channels, m_subtitles,
                         m_existing})
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      if (!m_filling) Q_EMIT changed();
    });
  // A quality level past entry 0 greys out the video bitrate. This ignores m_filling, so the state
  // also follows refills: the -1 from clear() counts as the default, and count() > 1 keeps a box
  // holding nothing but its default entry disabled.
  connect(m_quality, &QComboBox::currentIndexChanged, this,
          [this](int index) { m_videoBitrate->setEnabled(index <= 0 && m_videoBitrate->count() > 1); });
  connect(m_folder, &QLineEdit::editingFinished, this, &SettingsPanel::changed);
  connect(browse, &QPushButton::clicked, this, &SettingsPanel::chooseOutputFolder);
  fillLists(m_catalogue.find(m_profile->currentData(ProfileNameRole).toString()));
}

// Needs the constructor's QFormLayout to be installed already, since the row goes into the panel's
// own layout(); parentForm only becomes the box's parent.
QComboBox* SettingsPanel::addChoice(const QString& label, QWidget* parentForm) {
  auto* box = new QComboBox(parentForm);
  static_cast<QFormLayout*>(layout())->addRow(label, box);
  return box;
}

void SettingsPanel::fillProfiles() {
  auto* model = new QStandardItemModel(m_profile);
  for (ProfileGroup group : {ProfileGroup::Devices, ProfileGroup::Web, ProfileGroup::Disc, ProfileGroup::Audio}) {
    auto* header = new QStandardItem(GroupTitle(group));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setFlags(Qt::NoItemFlags);
    bool any = false;
    for (const ZeCatalogueProfile& p : m_catalogue.runnable()) {
      if (GroupOf(p) != group) continue;
      // The title goes in just before the group's first profile, so an empty group shows none. The
      // model owns it from here, which is why only a title that was never appended is deleted
      // below.
      if (!any) model->appendRow(header);
      any = true;
      auto* item = new QStandardItem("    " + QString::fromStdString(p.title));
      item->setData(QString::fromStdString(p.name), ProfileNameRole);
      item->setToolTip(QString::fromStdString(p.name));
      model->appendRow(item);
    }
    if (!any) delete header;
  }
  m_profile->setModel(model);
  int first = m_profile->findData(m_catalogue.defaultName(), ProfileNameRole);
  m_profile->setCurrentIndex(first);
}

QStringList SettingsPanel::offeredProfiles() const {
  QStringList names;
  auto* model = static_cast<QStandardItemModel*>(m_profile->model());
  for (int i = 0; i < model->rowCount(); ++i) {
    const QStandardItem* item = model->item(i);
    if (item->isEnabled() && item->isSelectable()) names << item->data(ProfileNameRole).toString();
  }
  return names;
}

void SettingsPanel::fillLists(const ZeCatalogueProfile* entry) {
  // Put back at the end rather than cleared: setSettings() calls this with m_filling already true
  // and still has entries to select silently afterwards.
  const bool filling = m_filling;
  m_filling = true;
  // A null entry, or one without video or audio, falls back on these empty locals, so the boxes
  // concerned hold only their default entry and are disabled.
  const ZeCatalogueVideo noVideo;
  const ZeCatalogueAudio noAudio;
  const ZeCatalogueVideo& v = entry && !entry->video.empty() ? entry->video.front() : noVideo;
  const ZeCatalogueAudio& a = entry && !entry->audio.empty() ? entry->audio.front() : noAudio;
  auto asText = [](const std::string& s) { return QString::fromStdString(s); };
  std::vector<QString> sizes, rates;
  for (const std::string& s : v.resolutions) sizes.push_back(asText(s));
  for (const std::string& r : v.frameRates) rates.push_back(asText(r));
  auto same = [](const QString& s) { return s; };
  fillChoice(m_size, sizes, asText(v.defaultResolution), same);
  fillChoice(m_frameRate, rates, asText(v.defaultFrameRate), same);
  std::vector<long long> videoRates(v.bitrates.begin(), v.bitrates.end());
  std::vector<long long> audioRates(a.bitrates.begin(), a.bitrates.end());
  fillChoice(m_videoBitrate, videoRates, bitrateText(v.defaultBitrate), bitrateText);
  fillChoice(m_audioBitrate, audioRates, bitrateText(a.defaultBitrate), bitrateText);
  fillChoice(m_channels, a.channels, QString::number(a.defaultChannels), [](int c) { return QString::number(c); });
  // A level's data is also its index in names, so each level needs a name there; a profile without
  // video bitrates gets no levels.
  std::vector<int> levels = {0, 1, 2, 3, 4};
  static const char* const names[] = {"Highest", "High", "Normal", "Low", "Lowest"};
  fillChoice(m_quality, v.bitrates.empty() ? std::vector<int>() : levels, tr("by bitrate"),
             [](int q) { return tr(names[q]); });
  m_filling = filling;
}

OutputSettings SettingsPanel::settings() const {
  OutputSettings s;
  s.profileName = m_profile->currentData(ProfileNameRole).toString();
  s.size = m_size->currentData().toString();
  s.frameRate = m_frameRate->currentData().toString();
  s.videoBitrate = m_videoBitrate->currentData().toLongLong();
  // The index decides, because the default entry's missing data would read as 0, which is the
  // level "Highest": entry 3 gives 2, entry 0 gives -1.
  s.quality = m_quality->currentIndex() > 0 ? m_quality->currentData().toInt() : -1;
  s.audioBitrate = m_audioBitrate->currentData().toLongLong();
  s.channels = m_channels->currentData().toInt();
  s.subtitles = static_cast<SubtitleMode>(m_subtitles->currentData().toInt());
  s.outputFolder = m_folder->text().trimmed();
  s.existing = static_cast<ExistingOutput>(m_existing->currentData().toInt());
  return s;
}

void SettingsPanel::setSettings(const OutputSettings& s) {
  m_filling = true;
  int profile = m_profile->findData(s.profileName, ProfileNameRole);
  if (profile >= 0) m_profile->setCurrentIndex(profile);
  fillLists(m_catalogue.find(m_profile->currentData(ProfileNameRole).toString()));
  selectData(m_size, s.size.isEmpty() ? QVariant() : QVariant(s.size));
  selectData(m_frameRate, s.frameRate.isEmpty() ? QVariant() : QVariant(s.frameRate));
  selectData(m_videoBitrate, s.videoBitrate > 0 ? QVariant(s.videoBitrate) : QVariant());
  selectData(m_quality, s.quality >= 0 ? QVariant(s.quality) : QVariant());
  selectData(m_audioBitrate, s.audioBitrate > 0 ? QVariant(s.audioBitrate) : QVariant());
  selectData(m_channels, s.channels > 0 ? QVariant(s.channels) : QVariant());
  selectData(m_subtitles, static_cast<int>(s.subtitles));
  m_folder->setText(s.outputFolder);
  selectData(m_existing, static_cast<int>(s.existing));
  m_filling = false;
  Q_EMIT changed();
}

void SettingsPanel::chooseOutputFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Output folder"), m_folder->text());
  if (folder.isEmpty()) return;
  m_folder->setText(folder);
  // setText() does not emit editingFinished, so the change has to be announced here.
  Q_EMIT changed();
}

/*
 * Shows one queue row for editing: title, tracks, cut and a preview picture. showRow() loads the
 * widgets from the model, and edits go back through storeChoices() or chooseTitle(); m_loading
 * keeps the loading itself from being taken for an edit. Slider moves restart a short timer, which
 * leads to requestPreview(), a decode on the pool and showPreview() back on the panel's thread. A
 * request number and the row id weed out pictures that arrive too late.
 */
#include "file_panel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "picture_source.h"
#include "queue_model.h"

namespace {

// The slider moves in tenths of a second.
constexpr int kSliderStepsPerSecond = 10;
// A drag asks for a picture once it rests this long.
constexpr int kPreviewDelayMs = 120;

// The range stays empty until showRow() sets it to the row's length.
QDoubleSpinBox* secondsBox(QWidget* parent) {
  auto* box = new QDoubleSpinBox(parent);
  box->setDecimals(1);
  box->setSuffix(QObject::tr(" s"));
  box->setRange(0, 0);
  return box;
}

}  // namespace

FilePanel::FilePanel(QueueModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
  auto* form = m_form = new QFormLayout;
  m_title = new QComboBox(this);
  form->addRow(tr("T&itle:"), m_title);
  m_video = new QLabel(this);
  form->addRow(tr("Video track:"), m_video);
  m_audio = new QComboBox(this);
  form->addRow(tr("&Audio track:"), m_audio);
  m_subtitle = new QComboBox(this);
  form->addRow(tr("&Subtitle track:"), m_subtitle);
  m_start = secondsBox(this);
  m_end = secondsBox(this);
  // The special text replaces the minimum value, 0, which is also how a row stores a cut without
  // an end.
  m_end->setSpecialValueText(tr("to the end"));
  form->addRow(tr("Cut s&tart:"), m_start);
  form->addRow(tr("Cut &end:"), m_end);

  m_picture = new QLabel(this);
  m_picture->setAlignment(Qt::AlignCenter);
  m_picture->setMinimumSize(fontMetrics().averageCharWidth() * 32, fontMetrics().height() * 9);
  m_picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setAccessibleName(tr("Preview time"));
  m_time = new QLabel(this);
  m_startHere = new QPushButton(tr("Cut starts he&re"), this);
  m_endHere = new QPushButton(tr("Cut e&nds here"), this);
  auto* sliderRow = new QHBoxLayout;
  sliderRow->addWidget(m_slider, 1);
  sliderRow->addWidget(m_time);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_startHere);
  buttons->addWidget(m_endHere);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(m_picture, 1);
  layout->addLayout(sliderRow);
  layout->addLayout(buttons);

  // Each slider move restarts this one timer, so a drag yields one request when it rests.
  m_previewDelay.setSingleShot(true);
  m_previewDelay.setInterval(kPreviewDelayMs);
  connect(&m_previewDelay, &QTimer::timeout, this, &FilePanel::requestPreview);
  connect(m_slider, &QSlider::valueChanged, this, [this] {
    m_time->setText(FormatDuration(previewSeconds()));
    m_previewDelay.start();
  });
  connect(m_title, &QComboBox::currentIndexChanged, this, &FilePanel::chooseTitle);
  for (QComboBox* box : {m_audio, m_subtitle})
    connect(box, &QComboBox::currentIndexChanged, this, &FilePanel::storeChoices);
  for (QDoubleSpinBox* box : {m_start, m_end})
    connect(box, &QDoubleSpinBox::valueChanged, this, &FilePanel::storeChoices);
  connect(m_startHere, &QPushButton::clicked, this, &FilePanel::setCutStartHere);
  connect(m_endHere, &QPushButton::clicked, this, &FilePanel::setCutEndHere);
  connect(m_model, &QueueModel::probed, this, [this](quint64 id) {
    if (id == m_id) showRow(id);
  });
  // Id 0 means no row. This comes last because showRow() uses all the widgets and the timer.
  showRow(0);
}

// Decoding tasks post back through this panel, so they must be done before it goes.
FilePanel::~FilePanel() { m_decoding.waitForDone(); }

void FilePanel::showRow(quint64 id) {
  m_id = id;
  const QueueItem* item = m_model->itemById(id);
  const bool usable = item && item->state != RowState::Probing && item->state != RowState::Unreadable;
  setEnabled(usable);
  // Clearing and filling emit the same signals as a user's change; without this flag half-loaded
  // values would be written to the row.
  m_loading = true;
  m_audio->clear();
  m_subtitle->clear();
  m_title->clear();
  if (usable)
    for (const TitleInfo& t : item->titles) m_title->addItem(t.label, t.index);
  // findData() gives -1 for an unknown title, which falls back to the first entry.
  m_title->setCurrentIndex(std::max(0, m_title->findData(usable ? item->title : 0)));
  m_form->setRowVisible(m_title, m_title->count() > 0);
  // "None" is always entry 0, so the other entries carry their track index as data: track 0 sits
  // at position 1. A stored track that is not found falls back to "None".
  m_subtitle->addItem(tr("None"), kNoSubtitles);
  const double length = usable ? item->lengthSeconds : 0;
  m_video->setText(usable && !item->videoTracks.isEmpty() ? item->videoTracks.front().label : tr("none"));
  if (usable) {
    for (const TrackInfo& t : item->audioTracks) m_audio->addItem(t.label);
    for (int i = 0; i < item->subtitleTracks.size(); ++i) m_subtitle->addItem(item->subtitleTracks[i].label, i);
    m_audio->setCurrentIndex(item->audioTrack);
    m_subtitle->setCurrentIndex(std::max(0, m_subtitle->findData(item->subtitleTrack)));
  }
  // The range comes before the values, because a spin box clamps what it is given to its current
  // range.
  for (QDoubleSpinBox* box : {m_start, m_end}) box->setRange(0, length);
  m_start->setValue(usable ? item->cutStart : 0);
  m_end->setValue(usable ? item->cutEnd : 0);
  const bool pictures = usable && !item->videoTracks.isEmpty();
  m_slider->setEnabled(pictures);
  // A length of 12.34 s gives 123 steps.
  m_slider->setRange(0, static_cast<int>(length * kSliderStepsPerSecond));
  m_slider->setValue(usable ? static_cast<int>(item->cutStart * kSliderStepsPerSecond) : 0);
  m_loading = false;
  m_preview = QImage();
  m_previewSeconds = -1;
  // The thumbnail, if there is one, fills in until the first preview is decoded.
  m_picture->setPixmap(pictures && !item->thumbnail.isNull() ? QPixmap::fromImage(item->thumbnail) : QPixmap());
  // Set by hand, as is the timer below: the slider emits nothing when its value is the same as for
  // the previous row.
  m_time->setText(FormatDuration(previewSeconds()));
  if (pictures) m_previewDelay.start();
}

double FilePanel::previewSeconds() const { return m_slider->value() / double(kSliderStepsPerSecond); }

// Counted in device pixels: a 320 by 180 label at ratio 2 asks for 640 by 360. showPreview() sets
// the same ratio on the pixmap, so it fills the label without being scaled up.
QSize FilePanel::previewBox() const {
  return m_picture->contentsRect().size() * m_picture->devicePixelRatioF();
}

void FilePanel::requestPreview() {
  const QueueItem* item = m_model->itemById(m_id);
  if (!item || item->videoTracks.isEmpty()) return;
  const int request = ++m_previewRequest;
  // The task gets copies of everything it needs, so it reads neither the model nor the widgets
  // from the pool thread.
  const quint64 id = m_id;
  const double seconds = previewSeconds();
  const QString path = item->inputPath;
  const int title = item->title;
  const QSize box = previewBox();
  // The panel outlives its decoding; only the latest request is shown.
  m_decoding.start([this, request, id, seconds, path, box, title] {
    QImage image = PictureAt(path, seconds, box, title);
    QMetaObject::invokeMethod(
        this,
        [this, request, id, seconds, image] {
          // Compared on the panel's thread, where the counter is also raised, so it needs no lock.
          if (request == m_previewRequest) showPreview(id, seconds, image);
        },
        Qt::QueuedConnection);
  });
}

void FilePanel::showPreview(quint64 id, double seconds, const QImage& image) {
  // Switching to a row without pictures makes no new request, so the number alone would let the
  // previous row's picture through.
  if (id != m_id) return;
  m_preview = image;
  m_previewSeconds = seconds;
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(m_picture->devicePixelRatioF());
  m_picture->setPixmap(pixmap);
  Q_EMIT previewShown(seconds);
}

void FilePanel::storeChoices() {
  if (m_loading || !m_id) return;
  // An empty box reports -1, which is stored as track 0.
  const int audio = std::max(0, m_audio->currentIndex());
  const int subtitle = m_subtitle->currentData().isValid() ? m_subtitle->currentData().toInt() : kNoSubtitles;
  const double start = m_start->value(), end = m_end->value();
  m_model->update(m_id, [&](QueueItem& i) {
    i.audioTrack = audio;
    i.subtitleTrack = subtitle;
    i.cutStart = start;
    // An end that is not after the start is dropped: start 10 and end 8 store 0, a cut that runs
    // to the end of the file.
    i.cutEnd = end > start ? end : 0;
  });
}

void FilePanel::chooseTitle() {
  if (m_loading || !m_id || m_title->currentIndex() < 0) return;
  m_model->chooseTitle(m_id, m_title->currentData().toInt());
  // Everything is loaded again, since the tracks and the length shown come from the row as the
  // model now holds it.
  showRow(m_id);
}

// Setting the box emits valueChanged, and that is how storeChoices() saves the new cut; the same
// goes for the end below.
void FilePanel::setCutStartHere() { m_start->setValue(previewSeconds()); }

void FilePanel::setCutEndHere() { m_end->setValue(previewSeconds()); }

// The chosen row's own settings: its tracks and the cut, with a preview
// slider that shows the picture at the time it points to.
#pragma once

#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSlider;
class QueueModel;

class FilePanel : public QWidget {
  Q_OBJECT
public:
  explicit FilePanel(QueueModel* model, QWidget* parent = nullptr);
  // Waits for the preview being decoded.
  ~FilePanel() override;

  // The row whose settings the panel shows and edits; 0 for none.
  void showRow(quint64 id);
  quint64 row() const { return m_id; }

  QSlider* previewSlider() const { return m_slider; }
  // A DVD's titles; hidden for other files.
  QComboBox* titlePicker() const { return m_title; }
  // Seconds the slider points to.
  double previewSeconds() const;
  // The picture shown for the slider's time (null until it is decoded) and
  // the time it belongs to.
  QImage previewImage() const { return m_preview; }
  double previewImageSeconds() const { return m_previewSeconds; }

public Q_SLOTS:
  void setCutStartHere();
  void setCutEndHere();

Q_SIGNALS:
  // A new preview picture is on screen.
  void previewShown(double seconds);

private:
  void requestPreview();
  void showPreview(quint64 id, double seconds, const QImage& image);
  void storeChoices();
  void chooseTitle();
  QSize previewBox() const;

  QueueModel* m_model;
  quint64 m_id = 0;
  bool m_loading = false;
  QFormLayout* m_form;
  QComboBox* m_title;
  QLabel* m_video;
  QComboBox *m_audio, *m_subtitle;
  QDoubleSpinBox *m_start, *m_end;
  QSlider* m_slider;
  QLabel* m_picture;
  QLabel* m_time;
  QPushButton *m_startHere, *m_endHere;
  QTimer m_previewDelay;
  QImage m_preview;
  double m_previewSeconds = -1;
  int m_previewRequest = 0;
  QThreadPool m_decoding;  // last: waited for first
};

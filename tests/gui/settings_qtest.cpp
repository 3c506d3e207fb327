// The output settings and the chosen file's panel: the profile picker, the
// cut preview, presets and remembered settings.
#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>
#include <memory>

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/catalogue/profile_builder.h>
#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/frames/video_frame.h>

#include "conversion_runner.h"
#include "file_panel.h"
#include "gui_fixtures.h"
#include "main_window.h"
#include "profile_catalogue.h"
#include "queue_model.h"
#include "settings_panel.h"

namespace {

// The library's own picture at seconds, in RGB at size.
QImage libraryPicture(const QString& path, double seconds, const QSize& size) {
  // Opens the file afresh for each picture. encodeName() turns the path into the bytes the file
  // system uses, which the C interface expects.
  IZeDecoderInterface* decoder = ZeCreateDecoder(QFile::encodeName(path).constData());
  if (!decoder) return QImage();
  CZeVideoFrame* frame = ZeGetPictureAt(static_cast<int64_t>(seconds * ZE_TIME_UNITS_PER_SECOND), decoder);
  QImage image;
  // Converts to RGB at the frame's own size and leaves the scaling to Qt, so that both pictures
  // under comparison are scaled by the same code.
  if (frame && frame->SetDisplayFormat(frame->GetFrameWidth(), frame->GetFrameHeight(), ZE_PIX_FMT_RGB24)) {
    // This image only wraps the frame's memory. The stride is passed because rows may be padded
    // beyond width times 3 bytes.
    const QImage view(ZeGetFramePanelData(0, frame), ZeGetVideoFrameWidth(frame), ZeGetVideoFrameHeight(frame),
                      ZeGetFramePanelStrideline(0, frame), QImage::Format_RGB888);
    // A deep copy: the frame goes below, and scaling to the same size would
    // keep its pixels.
    image = view.copy().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Runs after the copy was taken, since the wrapped pixels go away with the frame. If there was
  // no picture, the image returned is null.
  ZeDestroyVideoFrame(frame);
  ZeDestroyDecoder(decoder);
  return image;
}

// Mean difference per colour sample, 0..255, of both brought down to a
// size where two scalers' filters no longer tell.
double meanDifference(const QImage& a, const QImage& b) {
  // A missing picture or a different size gives the largest possible difference, so a failed
  // decode can't pass as a match.
  if (a.size() != b.size() || a.isNull()) return 255;
  const QSize small(40, 30);
  // RGB888 has exactly three bytes per pixel, which the loop below counts on when it walks width
  // times 3 samples.
  const QImage x = a.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
  const QImage y = b.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  // Fetches each row through constScanLine() because rows may carry padding that must not enter
  // the sum.
  for (int row = 0; row < x.height(); ++row)
    for (int i = 0; i < x.width() * 3; ++i) sum += qAbs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
  // At 40 by 30 pixels this divides by 3600 samples. If every sample differed by 5, the sum would
  // be 18000 and the result 5.
  return sum / (x.width() * x.height() * 3.0);
}

}  // namespace

// Checks that choices made in the settings panel, the file panel and the toolbar show up where
// they are used: in the picker, the preview, the written file, a preset or the next window. Unlike
// a queue set up in advance, each test starts from a new window's defaults, so a test that
// converts sets its own profile and output folder.
class SettingsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void profilePickerOffersExactlyTheRunnableProfiles();
  void cutSliderShowsThePictureAtItsTime_data();
  void cutSliderShowsThePictureAtItsTime();
  void listChoicesReachTheOutput();
  void subtitlesAreBurntKeptOrLeftOutAsChosen();
  void presetKeepsTheProfileAndItsChoices();
  void settingsAreRememberedBetweenRuns();
  void atOnceBoxShowsWhatTheRunnerUses();

private:
  // For a single file that is expected to give one row; front() on an empty list would be invalid.
  quint64 addAndRead(const QString& path) { return m_window->addAndRead({path}).front(); }

  GuiTestFolder m_folder;
  QString m_clip;
  std::unique_ptr<ProfileCatalogue> m_catalogue;
  MainWindow* win() const { return m_window->operator->(); }

  // Must stay below m_catalogue, which it refers to, so that the window is destroyed first.
  std::unique_ptr<TestWindow> m_window;
  int m_run = 0;
};

void SettingsTest::initTestCase() {
  ZeInitialiduVizezIru();
  // At 10 frames a second a frame lasts 0.1 s, the same as one step of the preview slider. The
  // test picture changes over time, so pictures from different times can be told apart.
  m_clip = m_folder.makeFixture("clip.mkv", TestClipArguments(4.0, "320x240", 10));
  m_catalogue = std::make_unique<ProfileCatalogue>();
  QVERIFY2(m_catalogue->ok(), qPrintable(m_catalogue->error()));
}

void SettingsTest::init() {
  ++m_run;
  // The new number gives every test an empty settings file, so nothing that one test saved can
  // reach the next.
  m_window = std::make_unique<TestWindow>(*m_catalogue, m_folder.path(QString("settings-%1.ini").arg(m_run)));
}

void SettingsTest::cleanup() { m_window.reset(); }

void SettingsTest::profilePickerOffersExactlyTheRunnableProfiles() {
  std::vector<ZeCatalogueProfile> all;
  std::string error;
  // Loads the catalogue a second time, apart from the window's own, so that the expected list
  // doesn't come from the code under test.
  QVERIFY(ZeLoadCatalogue(ZeDefaultCataloguePath(), all, error));
  QStringList runnable, refused;
  for (const ZeCatalogueProfile& p : all)
    (ZeProfileUnavailableReason(p).empty() ? runnable : refused) << QString::fromStdString(p.name);
  // Without a refused profile, a picker that offered everything would pass the comparison below.
  QVERIFY2(!refused.isEmpty(), "the catalogue should hold profiles this build cannot run");

  QComboBox* picker = win()->settingsPanel()->profilePicker();
  QStringList offered, groups;
  // The picker mixes group headings with profiles in one list. Headings can't be selected and
  // carry no profile name, which is how the loop sorts them apart.
  for (int i = 0; i < picker->count(); ++i) {
    const QModelIndex item = picker->model()->index(i, 0);
    const bool choosable = picker->model()->flags(item) & Qt::ItemIsSelectable;
    const QString name = item.data(SettingsPanel::ProfileNameRole).toString();
    // Checks the rule in both directions: an entry without a name must not be selectable, and a
    // named one must be.
    QCOMPARE(choosable, !name.isEmpty());
    (choosable ? offered : groups) << (choosable ? name : item.data().toString());
  }
  // The picker arranges profiles by group and the catalogue has its own order, so both lists are
  // sorted and only their contents are compared. The headings below stay unsorted, so their order
  // is checked too.
  runnable.sort();
  offered.sort();
  QCOMPARE(offered, runnable);
  QCOMPARE(groups, QStringList({"Devices", "Web and computer", "DVD and disc", "Audio"}));
  // Choosing an entry makes it the settings' profile and fills its lists.
  picker->setCurrentIndex(picker->findData("dpg", SettingsPanel::ProfileNameRole));
  QCOMPARE(win()->settingsPanel()->settings().profileName, QString("dpg"));
}

// Each second time lies at least 1.8 s from the first, as 3.5 does from 1.7, so the moving picture
// has changed clearly by then.
void SettingsTest::cutSliderShowsThePictureAtItsTime_data() {
  QTest::addColumn<double>("seconds");
  QTest::addColumn<double>("other");  // a time whose picture differs
  QTest::newRow("start") << 0.0 << 2.0;
  QTest::newRow("middle") << 1.7 << 3.5;
  QTest::newRow("last second") << 3.6 << 0.4;
}

void SettingsTest::cutSliderShowsThePictureAtItsTime() {
  QFETCH(double, seconds);
  QFETCH(double, other);
  addAndRead(m_clip);
  // The file panel works on the selected row, so the slider has no file to preview before this.
  win()->queueView()->selectRow(0);
  FilePanel* panel = win()->filePanel();
  QSignalSpy shown(panel, &FilePanel::previewShown);
  // The slider counts tenths of a second, so 1.7 s is position 17. Rounding keeps a product just
  // under a whole number from dropping a step.
  panel->previewSlider()->setValue(qRound(seconds * 10));
  // The picture arrives later, so its time is polled. qFuzzyCompare() compares relative to the
  // values and fails near zero, so 1 is added to both sides for the row at 0.0 s.
  QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(panel->previewImageSeconds() + 1, seconds + 1), 20000);
  const QImage preview = panel->previewImage();
  QVERIFY(!preview.isNull());
  // Cross-multiplied to stay in whole numbers: a 160 by 120 preview gives 38400 on both sides,
  // which is the 4:3 shape of the clip.
  QCOMPARE(preview.width() * 240, preview.height() * 320);  // the picture's shape
  const double same = meanDifference(preview, libraryPicture(m_clip, seconds, preview.size()));
  // The control: it shows that the measure can tell two times apart, without which a small value
  // for the right picture would prove little.
  const double differs = meanDifference(preview, libraryPicture(m_clip, other, preview.size()));
  qInfo("at %.1f s: %.2f from the library's picture, %.2f from the one at %.1f s", seconds, same, differs, other);
  QVERIFY2(same < 3, qPrintable(QString("differs by %1 from the picture at %2 s").arg(same).arg(seconds)));
  // The gap has to grow with the noise. If the right picture measures 2, the other one must exceed
  // 10.
  QVERIFY2(differs > 3 * same + 4, qPrintable(QString("%1 vs %2").arg(differs).arg(same)));
}

void SettingsTest::listChoicesReachTheOutput() {
  const quint64 id = addAndRead(m_clip);
  OutputSettings settings = win()->settingsPanel()->settings();
  settings.profileName = "mp4-h264-aac";
  // A shape and size other than the clip's 320 by 240, and one channel below, so the output can't
  // match by simply copying the input.
  settings.size = "640x360";
  settings.channels = 1;
  settings.outputFolder = m_folder.path(QString("out-%1").arg(m_run));
  settings.existing = ExistingOutput::Rename;
  QVERIFY(QDir().mkpath(settings.outputFolder));
  win()->settingsPanel()->setSettings(settings);
  // Reading the settings back shows that the panel's lists could hold every value, before a
  // conversion is spent on them.
  QCOMPARE(win()->settingsPanel()->settings(), settings);
  // A cut from 1 s to 3 s of the file.
  win()->queueView()->selectRow(0);
  // Positions 10 and 30 are 1.0 s and 3.0 s. The cut actions take the slider's current position,
  // so each has to follow its own move. The output should then last 2.0 s.
  win()->filePanel()->previewSlider()->setValue(10);
  win()->action("cutStart")->trigger();
  win()->filePanel()->previewSlider()->setValue(30);
  win()->action("cutEnd")->trigger();
  QSignalSpy finished(win()->runner(), &ConversionRunner::queueFinished);
  win()->action("start")->trigger();
  QVERIFY(QueueEnded(finished));
  const QueueItem* item = win()->model()->itemById(id);
  QCOMPARE(item->state, RowState::Done);
  const ProbedFile out = ProbeWithFfprobe(item->outputPath);
  QCOMPARE(out.width, 640);
  QCOMPARE(out.height, 360);
  QCOMPARE(out.channels, 1);
  // The whole clip lasts 4 s, so an ignored cut would miss by far more than the tolerance.
  QVERIFY2(qAbs(out.duration - 2.0) < 0.2, qPrintable(QString::number(out.duration)));
}

void SettingsTest::subtitlesAreBurntKeptOrLeftOutAsChosen() {
  QFile subtitles(m_folder.path("words.srt"));
  QVERIFY(subtitles.open(QIODevice::WriteOnly));
  // One cue from 0 to 4 s, longer than the 2 s clip, so it is on screen at the 1.0 s where the
  // pictures are compared. Wide letters change many pixels.
  subtitles.write("1\n00:00:00,000 --> 00:00:04,000\nWWWWWWWW WWWWWWWW\n");
  subtitles.close();
  // The subtitle file is input 0, which makes the picture input 1 and the tone input 2. The -map
  // options pick them by these numbers.
  const QString clip = m_folder.makeFixture(
      "subtitled.mkv", QStringList{"-i", subtitles.fileName()} + TestClipArguments(2.0, "320x240", 10) +
                           QStringList{"-map", "1:v", "-map", "2:a", "-map", "0:s", "-c:s", "srt"});
  const quint64 id = addAndRead(clip);
  QCOMPARE(win()->model()->itemById(id)->subtitleTracks.size(), 1);
  OutputSettings settings = win()->settingsPanel()->settings();
  settings.profileName = "mp4-h264-aac";
  settings.outputFolder = m_folder.path(QString("out-%1").arg(m_run));
  // Renaming keeps all three outputs in one folder; the first two are still needed for the
  // comparison after the loop.
  settings.existing = ExistingOutput::Rename;
  QVERIFY(QDir().mkpath(settings.outputFolder));
  QStringList outputs;
  // The order matters: outputs[0] is later read as the one without subtitles and outputs[1] as the
  // burnt one.
  for (SubtitleMode mode : {SubtitleMode::None, SubtitleMode::Burnt, SubtitleMode::Soft}) {
    settings.subtitles = mode;
    win()->settingsPanel()->setSettings(settings);
    // The row lists its subtitle track only when subtitles are used.
    const QString tracks = win()->model()->index(0, QueueModel::TracksColumn).data().toString();
    // The cell has one line per track, so lines are newlines plus one: picture and sound give 2,
    // and the subtitle makes 3.
    QCOMPARE(tracks.count('\n') + 1, mode == SubtitleMode::None ? 2 : 3);
    // From the second pass on the row is Done and a start would pass it over, so it is put back in
    // the queue first.
    win()->runner()->retry({id});
    // A new spy for each pass, since an old one would still hold the previous run's signal.
    QSignalSpy finished(win()->runner(), &ConversionRunner::queueFinished);
    win()->action("start")->trigger();
    QVERIFY(QueueEnded(finished));
    QCOMPARE(win()->model()->itemById(id)->state, RowState::Done);
    outputs << win()->model()->itemById(id)->outputPath;
    // Only a kept track reaches the output as a track (mov_text in MP4).
    QCOMPARE(ProbeWithFfprobe(outputs.last()).subtitleStreams, mode == SubtitleMode::Soft ? 1 : 0);
  }
  const QSize size(320, 240);
  // Encoding alone changes the picture a little, and this measures how much. The burnt output has
  // to differ by clearly more than that.
  const double plain = meanDifference(libraryPicture(clip, 1.0, size), libraryPicture(outputs[0], 1.0, size));
  const double burnt = meanDifference(libraryPicture(clip, 1.0, size), libraryPicture(outputs[1], 1.0, size));
  qInfo("the picture at 1 s differs from the input's by %.2f without subtitles, %.2f with", plain, burnt);
  QVERIFY(burnt > plain + 2);
}

void SettingsTest::presetKeepsTheProfileAndItsChoices() {
  OutputSettings chosen = win()->settingsPanel()->settings();
  chosen.profileName = "webm-vp8-vorbis";
  chosen.size = "854x480";
  chosen.audioBitrate = 96000;
  chosen.channels = 1;
  win()->settingsPanel()->setSettings(chosen);
  const QString preset = m_folder.path("small.zeprofile");
  QString error;
  QVERIFY2(win()->savePreset(preset, error), qPrintable(error));

  // Changes each of the four fields checked below, so a load that did nothing, or restored only
  // some of them, would fail.
  OutputSettings other = chosen;
  other.profileName = "mp3";
  other.size.clear();
  other.audioBitrate = 0;
  other.channels = 0;
  win()->settingsPanel()->setSettings(other);
  QVERIFY2(win()->loadPreset(preset, error), qPrintable(error));
  const OutputSettings loaded = win()->settingsPanel()->settings();
  QCOMPARE(loaded.profileName, chosen.profileName);
  QCOMPARE(loaded.size, chosen.size);
  QCOMPARE(loaded.audioBitrate, chosen.audioBitrate);
  QCOMPARE(loaded.channels, chosen.channels);

  QFile damaged(m_folder.path("damaged.zeprofile"));
  QVERIFY(damaged.open(QIODevice::WriteOnly));
  damaged.write("not a profile");
  damaged.close();
  // A file that can't be read as a preset must be refused as a whole: a message is set and the
  // settings stay as the good preset left them.
  QVERIFY(!win()->loadPreset(damaged.fileName(), error));
  QVERIFY(!error.isEmpty());
  QCOMPARE(win()->settingsPanel()->settings(), loaded);
}

void SettingsTest::settingsAreRememberedBetweenRuns() {
  OutputSettings chosen = win()->settingsPanel()->settings();
  chosen.profileName = "mkv-h264-aac";
  chosen.frameRate = "25";
  chosen.subtitles = SubtitleMode::Burnt;
  // This folder is never created, which is fine because nothing is converted; only the text of the
  // setting has to survive.
  chosen.outputFolder = m_folder.path("remembered");
  chosen.existing = ExistingOutput::Overwrite;
  win()->settingsPanel()->setSettings(chosen);
  // Closing saves the settings and the new window reads them from the same store. win() then
  // returns the new window, so pointers taken before this call are invalid.
  m_window->reopen();
  QCOMPARE(win()->settingsPanel()->settings(), chosen);
}

// --jobs sets the runner after the window is built: the toolbar's box
// must show that number, not the one it started with.
void SettingsTest::atOnceBoxShowsWhatTheRunnerUses() {
  QSpinBox* box = nullptr;
  // The window has other spin boxes, or may gain some, so the box is found by its accessible name
  // and not by its place.
  for (QSpinBox* b : win()->findChildren<QSpinBox*>())
    if (b->accessibleName() == "Conversions at once") box = b;
  QVERIFY(box);
  // Picks a number the box doesn't show yet, 2 if it shows 1 and otherwise 1, so the check can't
  // pass without a real change.
  int other = box->value() == 1 ? 2 : 1;
  win()->runner()->setParallel(other);
  QCOMPARE(box->value(), other);
  // Now the other direction: a change in the box must reach the runner.
  box->setValue(box->maximum());
  QCOMPARE(win()->runner()->parallel(), box->maximum());
}

QTEST_MAIN(SettingsTest)
#include "settings_qtest.moc"

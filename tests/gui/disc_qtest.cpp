// DVD-Video inputs in the queue: an image or a disc folder is one row whose
// title picker chooses what converts. The discs are authored at test time
// by tests/data/make-dvd.sh (ffmpeg, dvdauthor, genisoimage).
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

#include <duvizeziru/core/lifecycle.h>

#include "conversion_runner.h"
#include "file_panel.h"
#include "gui_fixtures.h"
#include "main_window.h"
#include "profile_catalogue.h"
#include "queue_model.h"
#include "settings_panel.h"

// Authors the discs once, then gives each test a fresh window and drives it through the queue
// model, the file panel and the window's actions. Qt Test calls init() and cleanup() around every
// test slot, so m_window exists only while a test runs, while m_folder, m_discs and m_catalogue
// last for the whole program.
class DiscTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void aDiscIsOneRowOnItsMainTitle();
  void theTitlePickerChoosesWhatConverts();

private:
  // Calls operator-> by name to get the plain MainWindow pointer. It is valid from init() until
  // cleanup() destroys the window, so don't keep it longer.
  MainWindow* win() const { return m_window->operator->(); }

  GuiTestFolder m_folder;
  QString m_discs;
  // Declared before m_window because TestWindow keeps a reference to the catalogue; members are
  // destroyed in reverse order, so the window goes first.
  std::unique_ptr<ProfileCatalogue> m_catalogue;
  std::unique_ptr<TestWindow> m_window;
  // Counts the tests so that no two share files: the first uses settings-1.ini and out-1, the
  // second settings-2.ini and out-2.
  int m_run = 0;
};

void DiscTest::initTestCase() {
  ZeInitialiduVizezIru();
  m_discs = m_folder.path("dvd");
  QProcess make;
  make.start("bash", {QString(ZE_GUI_TEST_DATA_DIR) + "/make-dvd.sh", m_discs});
  // Waits up to three minutes for the script. The exit code is read only after this has succeeded,
  // since it means nothing while the process still runs.
  QVERIFY(make.waitForFinished(180000));
  QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
  m_catalogue = std::make_unique<ProfileCatalogue>();
  QVERIFY2(m_catalogue->ok(), qPrintable(m_catalogue->error()));
}

void DiscTest::init() {
  ++m_run;
  m_window = std::make_unique<TestWindow>(*m_catalogue, m_folder.path(QString("settings-%1.ini").arg(m_run)));
  // Starts from the panel's own settings and changes three fields, so the remaining ones keep the
  // values a new window gives them.
  OutputSettings settings = win()->settingsPanel()->settings();
  settings.profileName = "mp4-h264-aac";
  settings.outputFolder = m_folder.path(QString("out-%1").arg(m_run));
  settings.existing = ExistingOutput::Rename;
  QVERIFY(QDir().mkpath(settings.outputFolder));
  win()->settingsPanel()->setSettings(settings);
}

void DiscTest::cleanup() { m_window.reset(); }

void DiscTest::aDiscIsOneRowOnItsMainTitle() {
  // The folder holds the disc as a folder and as an image, and more discs.
  m_window->addAndRead({m_discs});
  QueueModel* model = win()->model();
  QStringList names;
  // A disc folder must stay one row, so no file from inside it may turn up as a row of its own.
  for (int row = 0; row < model->rowCount(); ++row) {
    const QString path = model->item(row)->inputPath;
    QVERIFY2(!path.endsWith(".vob", Qt::CaseInsensitive) && !path.endsWith(".ifo", Qt::CaseInsensitive),
             qPrintable(path));
    // One name is added per row in row order, so an index into names is also a row number; the
    // lookup below relies on that.
    names << QDir(m_discs).relativeFilePath(path);
  }
  // Must come before the loop: indexOf() would give -1 for a missing name, which is no row.
  QVERIFY2(names.contains("disc") && names.contains("disc.iso"), qPrintable(names.join(", ")));
  for (const QString name : {"disc", "disc.iso"}) {
    const QueueItem* disc = model->item(names.indexOf(name));
    QCOMPARE(disc->state, RowState::Waiting);
    QCOMPARE(disc->titles.size(), 2);
    QCOMPARE(disc->title, 2);  // the longest
    QVERIFY2(qAbs(disc->lengthSeconds - 3.0) < 0.2, qPrintable(QString::number(disc->lengthSeconds)));
    QCOMPARE(disc->audioTracks.size(), 1);
    QVERIFY(!disc->thumbnail.isNull());
  }
}

void DiscTest::theTitlePickerChoosesWhatConverts() {
  const QVector<quint64> ids = m_window->addAndRead({m_discs + "/disc.iso", m_discs + "/disc"});
  win()->queueView()->selectRow(0);
  QComboBox* picker = win()->filePanel()->titlePicker();
  QVERIFY(picker->isVisible());
  QCOMPARE(picker->count(), 2);
  // Looks the entry up by its title number, not by its position in the list, so the order of the
  // picker's entries doesn't matter.
  picker->setCurrentIndex(picker->findData(1));
  const QueueItem* chosen = win()->model()->itemById(ids[0]);
  QCOMPARE(chosen->title, 1);
  QVERIFY2(qAbs(chosen->lengthSeconds - 2.0) < 0.2, qPrintable(QString::number(chosen->lengthSeconds)));

  // The spy has to exist before the start action, or a queue that ends at once would go unnoticed.
  QSignalSpy finished(win()->runner(), &ConversionRunner::queueFinished);
  win()->action("start")->trigger();
  QVERIFY(QueueEnded(finished));
  const double expected[] = {2.0, 3.0};  // title 1 as chosen; the other row's main title
  for (int i = 0; i < 2; ++i) {
    const QueueItem* item = win()->model()->itemById(ids[i]);
    QCOMPARE(item->state, RowState::Done);
    const ProbedFile out = ProbeWithFfprobe(item->outputPath);
    // The two titles are a second apart, so a tolerance of 0.3 s still tells them apart: a 3 s
    // output for the first row would miss its 2.0 by 1.0.
    QVERIFY2(qAbs(out.duration - expected[i]) < 0.3, qPrintable(QString("%1 s").arg(out.duration)));
    QCOMPARE(out.videoStreams, 1);
    QCOMPARE(out.audioStreams, 1);
  }
}

// Supplies main(), which creates the application object and runs the slots. The .moc include after
// it is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DiscTest)
#include "disc_qtest.moc"

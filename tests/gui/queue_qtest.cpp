// The queue window end to end: adding files, converting, cancelling and
// pausing, on real files made by the ffmpeg CLI.
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>
#include <memory>

#include <duvizeziru/core/lifecycle.h>

#include "conversion_runner.h"
#include "gui_fixtures.h"
#include "main_window.h"
#include "profile_catalogue.h"
#include "queue_model.h"
#include "settings_panel.h"

// Makes the input files once, then each test adds some of them to a new window and triggers the
// same actions a user would. Results are checked in the model's rows, in the runner's
// queueFinished signal and in the files on disk. Rows are tracked by id because row numbers change
// when rows move or are removed.
class QueueTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void addingTwoClipsAndABadFileGivesThreeRows();
  void convertingBothReachesFullProgressAndWritesReadableOutputs();
  void cancellingMidRunKeepsAPlayablePartialFile();
  void pauseAfterCurrentStartsNoFurtherFile();
  void existingOutputIsTreatedAsTheUserChose_data();
  void existingOutputIsTreatedAsTheUserChose();
  void droppingAFolderAddsTheMediaFilesInIt();
  void rowsMoveAndAreRemovedAndRetried();

private:
  QVector<quint64> addAndRead(const QStringList& paths) { return m_window->addAndRead(paths); }
  // Looks the row up afresh on each call, so it can be polled while a conversion runs. The id must
  // still be in the model: the result of itemById() is used without a check, so don't ask for a
  // removed row.
  RowState stateOf(quint64 id) const { return win()->model()->itemById(id)->state; }
  QString outputOf(quint64 id) const { return win()->model()->itemById(id)->outputPath; }

  GuiTestFolder m_folder;
  // Paths of the shared inputs, written once by initTestCase(). Tests only read them; the drop
  // test works on copies.
  QString m_short, m_shortMkv, m_third, m_bad, m_long;
  std::unique_ptr<ProfileCatalogue> m_catalogue;
  MainWindow* win() const { return m_window->operator->(); }

  // Declared after m_catalogue so that it is destroyed before the catalogue it refers to.
  std::unique_ptr<TestWindow> m_window;
  int m_run = 0;
};

void QueueTest::initTestCase() {
  ZeInitialiduVizezIru();
  // short.mp4 and short.mkv share a base name on purpose: both would become short.mp4, so the
  // queue has to find two names. Their lengths differ, 1.0 s and 1.6 s, so mixed-up rows would
  // show.
  m_short = m_folder.makeFixture("short.mp4", TestClipArguments(1.0));
  m_shortMkv = m_folder.makeFixture("short.mkv", TestClipArguments(1.6));
  m_third = m_folder.makeFixture("third.mkv", TestClipArguments(1.2));
  // The media extension gets the file into the queue, and its text content then makes reading
  // fail.
  m_bad = m_folder.makeTextFile("damaged.mp4");
  // 60 s at 25 frames a second is 1500 frames, enough work for a test to step in while the
  // conversion is still running.
  m_long = m_folder.makeFixture("long.mkv", TestClipArguments(60, "320x240", 25));
  m_catalogue = std::make_unique<ProfileCatalogue>();
  QVERIFY2(m_catalogue->ok(), qPrintable(m_catalogue->error()));
}

// Every test gets a fresh window, its own settings file and output folder.
void QueueTest::init() {
  ++m_run;
  m_window = std::make_unique<TestWindow>(*m_catalogue, m_folder.path(QString("settings-%1.ini").arg(m_run)));
  const QString out = m_folder.path(QString("out-%1").arg(m_run));
  QVERIFY(QDir().mkpath(out));
  OutputSettings settings = win()->settingsPanel()->settings();
  settings.profileName = "mp4-h264-aac";
  settings.outputFolder = out;
  // A starting value only; the test of existing outputs replaces it for each of its data rows.
  settings.existing = ExistingOutput::Overwrite;
  win()->settingsPanel()->setSettings(settings);
}

void QueueTest::cleanup() { m_window.reset(); }

void QueueTest::addingTwoClipsAndABadFileGivesThreeRows() {
  // The damaged file goes in the middle, so the test also shows that a failed read leaves the rows
  // before and after it alone.
  const QVector<quint64> ids = addAndRead({m_short, m_bad, m_shortMkv});
  QCOMPARE(win()->model()->rowCount(), 3);
  // Pairs each good clip with its expected row; row 1 is left for the damaged file.
  const struct {
    int row;
    QString path;
  } clips[] = {{0, m_short}, {2, m_shortMkv}};
  for (const auto& clip : clips) {
    const QueueItem* item = win()->model()->item(clip.row);
    QCOMPARE(item->state, RowState::Waiting);
    QVERIFY(item->error.isEmpty());
    // Compares with what ffprobe measures, not with the length asked of ffmpeg, since encoded
    // frames can make the real file slightly longer or shorter.
    QVERIFY2(qAbs(item->lengthSeconds - ProbeWithFfprobe(clip.path).duration) < 0.15,
             qPrintable(QString("%1: %2 s").arg(clip.path).arg(item->lengthSeconds)));
    QCOMPARE(item->videoTracks.size(), 1);
    QCOMPARE(item->audioTracks.size(), 1);
    QVERIFY(!item->thumbnail.isNull());
  }
  const QueueItem* bad = win()->model()->item(1);
  QCOMPARE(bad->state, RowState::Unreadable);
  // One sentence naming the file, shown in the row itself.
  QVERIFY2(bad->error.contains("damaged.mp4") && !bad->error.contains('\n'), qPrintable(bad->error));
  // The progress cell of an unreadable row shows the error text in place of a progress value.
  const QModelIndex progress = win()->model()->index(1, QueueModel::ProgressColumn);
  QCOMPARE(progress.data().toString(), bad->error);
  QCOMPARE(win()->model()->index(0, QueueModel::LengthColumn).data().toString(), QString("0:01"));
}

void QueueTest::convertingBothReachesFullProgressAndWritesReadableOutputs() {
  const QVector<quint64> ids = addAndRead({m_short, m_bad, m_shortMkv});
  QMap<quint64, double> highest;  // the furthest progress each row showed while converting
  // Records progress from the model's change signal because the values in between are gone by the
  // time the queue has ended.
  connect(win()->model(), &QueueModel::dataChanged, this, [&](const QModelIndex& from) {
    const QueueItem* item = win()->model()->item(from.row());
    // Counts a row only while it is Converting, so a fraction set together with the Done state
    // can't pass for real progress. A row seen for the first time starts from the map's default of
    // 0.
    if (item->state == RowState::Converting) highest[item->id] = qMax(highest[item->id], item->fraction);
  });
  QSignalSpy finished(win()->runner(), &ConversionRunner::queueFinished);
  win()->action("start")->trigger();
  QVERIFY(QueueEnded(finished));
  // The damaged file counts neither as done nor as failed: an unreadable row takes no part in the
  // run, so three rows give 2 and 0.
  QCOMPARE(finished.first().value(0).toInt(), 2);  // done
  QCOMPARE(finished.first().value(1).toInt(), 0);  // failed
  QCOMPARE(win()->statusBar()->currentMessage(), QString("Queue done: 2 converted, 0 failed, 0 cancelled."));
  // Skips index 1, the damaged file, whose state is checked at the end.
  for (int i : {0, 2}) {
    const quint64 id = ids[i];
    QCOMPARE(stateOf(id), RowState::Done);
    QVERIFY2(highest.value(id) > 0.99, qPrintable(QString::number(highest.value(id))));
    const ProbedFile out = ProbeWithFfprobe(outputOf(id));
    const double length = win()->model()->itemById(id)->lengthSeconds;
    // The output is measured against the length the row showed, so this also ties the reading step
    // to the conversion.
    QVERIFY2(qAbs(out.duration - length) < 0.2, qPrintable(QString("%1 s of %2").arg(out.duration).arg(length)));
    QCOMPARE(out.videoStreams, 1);
    QCOMPARE(out.audioStreams, 1);
    QVERIFY(DecodesCleanly(outputOf(id)));
  }
  // short.mp4 and short.mkv both become MP4 files, under two names.
  // Each row's log holds the library's messages about its own file.
  const struct {
    quint64 id;
    QString own, other;
  } logs[] = {{ids[0], "short.mp4", "short.mkv"}, {ids[2], "short.mkv", "/short.mp4"}};
  // filter() keeps the lines that contain the text. The slash in "/short.mp4" narrows the match to
  // a path whose file name starts there.
  for (const auto& log : logs) {
    const QStringList lines = win()->model()->itemById(log.id)->log;
    QVERIFY2(!lines.filter(log.own).isEmpty(), qPrintable(lines.join('\n')));
    QVERIFY2(lines.filter(log.other).isEmpty(), qPrintable(lines.join('\n')));
  }
  QCOMPARE(QFileInfo(outputOf(ids[0])).suffix(), QString("mp4"));
  // Holds even though init() chose Overwrite: one row of a run must not replace what another row
  // has just written.
  QVERIFY(outputOf(ids[0]) != outputOf(ids[2]));
  QCOMPARE(stateOf(ids[1]), RowState::Unreadable);
}

void QueueTest::cancellingMidRunKeepsAPlayablePartialFile() {
  const quint64 id = addAndRead({m_long}).front();
  win()->action("start")->trigger();
  // Waits until the conversion is visibly under way, so that there is something to keep.
  // Cancelling sooner could leave a file too short for the check below.
  QTRY_VERIFY_WITH_TIMEOUT(win()->model()->itemById(id)->fraction > 0.05, 60000);
  // The cancel action works on the selected row, so the selection has to come first.
  win()->queueView()->selectRow(0);
  win()->action("cancel")->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(stateOf(id), RowState::Cancelled, 60000);
  const ProbedFile partial = ProbeWithFfprobe(outputOf(id));
  // The upper bound shows that the run stopped early: the whole input is 60 s, so a finished
  // conversion would exceed 55. The lower bound shows that real content was kept.
  QVERIFY2(partial.duration > 0.5 && partial.duration < 55, qPrintable(QString::number(partial.duration)));
  QCOMPARE(partial.videoStreams, 1);
  // A clean decode means the file was closed properly on cancel and not just cut off.
  QVERIFY(DecodesCleanly(outputOf(id)));
  QVERIFY(!win()->runner()->isBusy());
}

void QueueTest::pauseAfterCurrentStartsNoFurtherFile() {
  // With more than one conversion at once the other files would start together with the first, and
  // the pause would have nothing to hold back.
  win()->runner()->setParallel(1);
  const QVector<quint64> ids = addAndRead({m_third, m_short, m_shortMkv});
  // The first file starts at once; its end can only reach the window
  // through the event loop, so the pause comes while it converts.
  win()->action("start")->trigger();
  QCOMPARE(stateOf(ids[0]), RowState::Converting);
  win()->action("pause")->trigger();
  // Pausing again makes no sense while a pause is pending, so the action must be disabled at once.
  QVERIFY(!win()->action("pause")->isEnabled());
  // Polls the runner instead of waiting for queueFinished, because what counts here is that the
  // current file has ended and nothing is running.
  QTRY_VERIFY_WITH_TIMEOUT(!win()->runner()->isBusy(), 120000);
  QCOMPARE(stateOf(ids[0]), RowState::Done);
  // The files behind the first must be untouched, both in their state and on disk.
  for (int i : {1, 2}) {
    QCOMPARE(stateOf(ids[i]), RowState::Waiting);
    QVERIFY(!QFileInfo::exists(outputOf(ids[i])));
  }
  // Starting again converts the rest.
  QSignalSpy finished(win()->runner(), &ConversionRunner::queueFinished);
  win()->action("start")->trigger();
  QVERIFY(QueueEnded(finished));
  // Includes the first row: the second start must leave a finished row Done while it converts the
  // other two.
  for (quint64 id : ids) QCOMPARE(stateOf(id), RowState::Done);
}

// Each row sets the option, the answer the question would get, and the outcome. For "ask, then
// skip" the answer -1 becomes no policy, so the question is asked, nothing is converted and the
// row ends as Cancelled.
void QueueTest::existingOutputIsTreatedAsTheUserChose_data() {
  QTest::addColumn<int>("existing");  // ExistingOutput
  QTest::addColumn<int>("answer");    // to the question: a ZeOverwritePolicy, -1 skips the file
  QTest::addColumn<bool>("asked");
  QTest::addColumn<bool>("converted");
  QTest::addColumn<QString>("writtenName");  // "" when the old file stays alone
  // The columns are plain int, so the enum values are cast here and cast back in the test; the
  // types then need no registration with Qt's meta system.
  const int rename = int(ZeOverwritePolicy::Rename), overwrite = int(ZeOverwritePolicy::Overwrite);
  // The answer -1 is never used in this row or the next, since neither option asks.
  QTest::newRow("rename") << int(ExistingOutput::Rename) << -1 << false << true << "short (1).mp4";
  QTest::newRow("overwrite") << int(ExistingOutput::Overwrite) << -1 << false << true << "short.mp4";
  QTest::newRow("ask, then rename") << int(ExistingOutput::Ask) << rename << true << true << "short (1).mp4";
  QTest::newRow("ask, then overwrite") << int(ExistingOutput::Ask) << overwrite << true << true << "short.mp4";
  QTest::newRow("ask, then skip") << int(ExistingOutput::Ask) << -1 << true << false << "";
}

void QueueTest::existingOutputIsTreatedAsTheUserChose() {
  QFETCH(int, existing);
  QFETCH(int, answer);
  QFETCH(bool, asked);
  QFETCH(bool, converted);
  QFETCH(QString, writtenName);
  OutputSettings settings = win()->settingsPanel()->settings();
  settings.existing = static_cast<ExistingOutput>(existing);
  win()->settingsPanel()->setSettings(settings);
  // This is the name the conversion of short.mp4 would pick, so the file created here is certain
  // to be in its way.
  const QString old = QDir(settings.outputFolder).filePath("short.mp4");
  QFile file(old);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("the user's own file");
  file.close();
  QStringList questions;
  // Stands in for the dialog, which would block the test. It captures locals by reference, so the
  // runner may call it only while this test is running.
  win()->runner()->setOverwriteQuestion([&](const QString& path) -> std::optional<ZeOverwritePolicy> {
    questions << path;
    if (answer < 0) return std::nullopt;
    return static_cast<ZeOverwritePolicy>(answer);
  });

  const quint64 id = addAndRead({m_short}).front();
  QSignalSpy finished(win()->runner(), &ConversionRunner::queueFinished);
  win()->action("start")->trigger();
  QVERIFY(QueueEnded(finished));
  // Compares the whole list, so it checks three things: whether the question came, that it came
  // just once, and that it named the file in the way.
  QCOMPARE(questions, asked ? QStringList{old} : QStringList());
  QCOMPARE(stateOf(id), converted ? RowState::Done : RowState::Cancelled);
  // Only this name means the user's file was written over. For "short (1).mp4" the value is false,
  // and the old content must still be there.
  const bool replaced = writtenName == "short.mp4";
  QFile kept(old);
  QVERIFY(kept.open(QIODevice::ReadOnly));
  // Both sides are booleans, so one comparison covers both cases: the old text is present exactly
  // when the file was not replaced.
  QCOMPARE(kept.readAll() == "the user's own file", !replaced);
  if (converted) {
    QCOMPARE(QFileInfo(outputOf(id)).fileName(), writtenName);
    QVERIFY(DecodesCleanly(outputOf(id)));
  }
}

void QueueTest::droppingAFolderAddsTheMediaFilesInIt() {
  const QString folder = m_folder.path("dropped");
  QVERIFY(QDir().mkpath(folder + "/inner"));
  QVERIFY(QFile::copy(m_short, folder + "/b.mp4"));
  QVERIFY(QFile::copy(m_shortMkv, folder + "/inner/a.mkv"));
  // Works as a path with a folder in it because mkpath() above has already created "dropped".
  m_folder.makeTextFile("dropped/readme.txt");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(folder)});
  // Qt sends a drag-enter before a drop, and a widget that doesn't accept it gets no drop. The
  // events only point to the mime data, so data must outlive them.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(win(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(win(), &drop);
  // The drop bypasses addAndRead(), so the wait for the files to be read has to be done here.
  QTRY_COMPARE_WITH_TIMEOUT(win()->model()->probing(), 0, 30000);
  QCOMPARE(win()->model()->rowCount(), 2);  // the text file is no media file
  // The folder's own files come before those of its subfolder: b.mp4 is first although a.mkv sorts
  // before it by name.
  QCOMPARE(QFileInfo(win()->model()->item(0)->inputPath).fileName(), QString("b.mp4"));
  QCOMPARE(QFileInfo(win()->model()->item(1)->inputPath).fileName(), QString("a.mkv"));
  QCOMPARE(win()->model()->item(1)->state, RowState::Waiting);
}

void QueueTest::rowsMoveAndAreRemovedAndRetried() {
  const QVector<quint64> ids = addAndRead({m_short, m_shortMkv, m_bad});
  QTableView* view = win()->queueView();
  // From the order 0, 1, 2 the two moves give 0, 2, 1 and then 2, 0, 1. The second works only
  // because the selection follows the moved row.
  view->selectRow(2);
  win()->action("moveUp")->trigger();
  win()->action("moveUp")->trigger();
  QCOMPARE(win()->model()->rowOf(ids[2]), 0);
  QCOMPARE(win()->model()->rowOf(ids[0]), 1);
  // The selected row is now at the top and has nowhere to go.
  QVERIFY(!win()->action("moveUp")->isEnabled());
  // Removes the row just moved, which is still selected. Its id must then be unknown, which
  // rowOf() reports as -1.
  win()->action("remove")->trigger();
  QCOMPARE(win()->model()->rowCount(), 2);
  QCOMPARE(win()->model()->rowOf(ids[2]), -1);

  // Cancelling a waiting row takes it out of the run; Retry brings it back.
  view->selectRow(win()->model()->rowOf(ids[1]));
  // Nothing is running yet, so the state changes at once and no waiting is needed.
  win()->action("cancel")->trigger();
  QCOMPARE(stateOf(ids[1]), RowState::Cancelled);
  QSignalSpy finished(win()->runner(), &ConversionRunner::queueFinished);
  win()->action("start")->trigger();
  QVERIFY(QueueEnded(finished));
  QCOMPARE(stateOf(ids[0]), RowState::Done);
  QCOMPARE(stateOf(ids[1]), RowState::Cancelled);
  QVERIFY(!QFileInfo::exists(outputOf(ids[1])));
  QVERIFY(win()->action("retry")->isEnabled());
  // The cancelled row has stayed selected through the run, so Retry applies to it.
  win()->action("retry")->trigger();
  QCOMPARE(stateOf(ids[1]), RowState::Waiting);
  win()->action("start")->trigger();
  // Waits on the row's state, not on the spy: finished still holds the signal of the first run, so
  // QueueEnded() would return at once.
  QTRY_COMPARE_WITH_TIMEOUT(stateOf(ids[1]), RowState::Done, 60000);
  QVERIFY(DecodesCleanly(outputOf(ids[1])));
}

QTEST_MAIN(QueueTest)
#include "queue_qtest.moc"

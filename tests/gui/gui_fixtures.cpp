/*
 * Runs ffmpeg and ffprobe as child processes to make inputs and inspect outputs, and wraps a
 * MainWindow for the tests. The media helpers go through run(), which blocks until the tool ends
 * and hands back its exit code and everything it printed. TestWindow owns the settings store and
 * the window on it, and waits in the event loop until added files have been read.
 */
#include "gui_fixtures.h"

#include "main_window.h"
#include "queue_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Returns standard output followed by standard error in one array. A crash is reported as status
// -1, so callers need only compare the status with 0.
QByteArray run(const QString& program, const QStringList& arguments, int* status) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(120000);
  *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return process.readAllStandardOutput() + process.readAllStandardError();
}

}  // namespace

GuiTestFolder::GuiTestFolder() { QVERIFY(m_dir.isValid()); }

QString GuiTestFolder::makeFixture(const QString& name, const QStringList& ffmpegArguments) {
  int status = 0;
  const QString out = path(name);
  // The + binds before the <<, so the output path lands last, where ffmpeg expects it. -nostdin
  // stops ffmpeg from reading the terminal and -y lets it replace a file without asking.
  const QByteArray said = run("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + ffmpegArguments << out, &status);
  if (status != 0) qWarning("ffmpeg could not make %s: %s", qPrintable(name), said.constData());
  return out;
}

QString GuiTestFolder::makeTextFile(const QString& name) {
  QFile file(path(name));
  if (file.open(QIODevice::WriteOnly)) file.write("this is a text file, not a film\n");
  return file.fileName();
}

// Gives two separate inputs, picture first and tone second. A caller that puts another input in
// front shifts their numbers and must map the streams itself.
QStringList TestClipArguments(double seconds, const QString& size, int rate) {
  const QString length = QString::number(seconds);
  return {"-f", "lavfi", "-i", QString("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(length),
          "-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(length),
          "-c:v", "mpeg4", "-q:v", "5", "-c:a", "mp2", "-shortest"};
}

ProbedFile ProbeWithFfprobe(const QString& path) {
  int status = 0;
  // -v error matters here: run() appends standard error to the output, and text after the JSON
  // would make the parse fail.
  const QByteArray out = run("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", path}, &status);
  ProbedFile probed;
  if (status != 0) return probed;
  const QJsonObject facts = QJsonDocument::fromJson(out).object();
  probed.duration = facts["format"].toObject()["duration"].toString().toDouble();
  for (const QJsonValue& value : facts["streams"].toArray()) {
    const QJsonObject s = value.toObject();
    if (s["codec_type"].toString() == "video") {
      ++probed.videoStreams;
      probed.width = s["width"].toInt();
      probed.height = s["height"].toInt();
    } else if (s["codec_type"].toString() == "audio") {
      ++probed.audioStreams;
      probed.channels = s["channels"].toInt();
    } else if (s["codec_type"].toString() == "subtitle") {
      ++probed.subtitleStreams;
    }
  }
  return probed;
}

// Decodes to the null muxer, so nothing is written. ffmpeg can report damaged data and still exit
// with 0, so printed text counts as a failure too.
bool DecodesCleanly(const QString& path) {
  int status = 0;
  const QByteArray said = run("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, &status);
  if (!said.trimmed().isEmpty()) qWarning("ffmpeg on %s: %s", qPrintable(path), said.constData());
  return status == 0 && said.trimmed().isEmpty();
}

// m_window is still null when reopen() runs from here, so its closing step is skipped.
TestWindow::TestWindow(const ProfileCatalogue& catalogue, const QString& settingsFile)
    : m_catalogue(catalogue), m_store(settingsFile, QSettings::IniFormat) {
  reopen();
}

// Defined here because destroying the unique_ptr needs the full MainWindow type, which the header
// only declares.
TestWindow::~TestWindow() = default;

void TestWindow::reopen() {
  if (m_window) QVERIFY(m_window->close());
  // Destroys the old window before the next is built, so that two windows never share m_store.
  m_window.reset();
  m_window = std::make_unique<MainWindow>(m_catalogue, m_store);
  m_window->resize(1000, 700);
  m_window->show();
}

// Takes the rows from the old row count onward as the new ones, which relies on addPaths()
// appending. With 2 rows before and 3 paths accepted, it returns the ids of rows 2, 3 and 4.
QVector<quint64> TestWindow::addAndRead(const QStringList& paths) {
  QueueModel* model = m_window->model();
  const int before = model->rowCount();
  m_window->addPaths(paths);
  QVector<quint64> ids;
  for (int row = before; row < model->rowCount(); ++row) ids << model->item(row)->id;
  // The macro contains a plain return, which would not compile in a function that returns a value,
  // so it sits in a lambda. After a timeout the failure is recorded and the ids are still
  // returned.
  [&] { QTRY_COMPARE_WITH_TIMEOUT(model->probing(), 0, 30000); }();
  return ids;
}

// wait() only notices a new emission, so a signal caught earlier must be checked first, or the
// call would sit out the full minute.
bool QueueEnded(QSignalSpy& spy) { return !spy.isEmpty() || spy.wait(60000); }

// Inputs made for the GUI tests by the ffmpeg CLI, and outputs read back by
// ffprobe and ffmpeg.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

class MainWindow;
class QSignalSpy;
class ProfileCatalogue;

// A folder of its own per test program; fixtures and outputs go there.
class GuiTestFolder {
public:
  GuiTestFolder();
  QString path(const QString& name) const { return m_dir.filePath(name); }
  // ffmpeg -f lavfi sources into name; fails the test when ffmpeg fails.
  QString makeFixture(const QString& name, const QStringList& ffmpegArguments);
  // A file that is no media file.
  QString makeTextFile(const QString& name);

private:
  QTemporaryDir m_dir;
};

// A testsrc2 picture and a sine tone, seconds long, in the container the
// name's extension gives.
QStringList TestClipArguments(double seconds, const QString& size = "160x120", int rate = 10);

// What ffprobe reads of a file; duration < 0 when it cannot read it.
struct ProbedFile {
  double duration = -1;
  int videoStreams = 0, audioStreams = 0, subtitleStreams = 0;
  int width = 0, height = 0, channels = 0;
};
ProbedFile ProbeWithFfprobe(const QString& path);
// True when ffmpeg decodes the whole file without an error.
bool DecodesCleanly(const QString& path);

// True once the spy on ConversionRunner::queueFinished has caught it,
// waiting up to a minute; a queue with nothing to convert ends at once.
bool QueueEnded(QSignalSpy& spy);

// A shown window with a settings file of its own.
class TestWindow {
public:
  TestWindow(const ProfileCatalogue& catalogue, const QString& settingsFile);
  ~TestWindow();
  MainWindow* operator->() const { return m_window.get(); }
  // Adds the paths and waits until every row is read; the new rows' ids.
  QVector<quint64> addAndRead(const QStringList& paths);
  // Closes the window (saving its settings) and opens a new one on them.
  void reopen();

private:
  const ProfileCatalogue& m_catalogue;
  QSettings m_store;
  std::unique_ptr<MainWindow> m_window;
};

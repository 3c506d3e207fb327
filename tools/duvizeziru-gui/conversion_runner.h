// Runs the queue: several conversions at once on worker threads of lower
// priority, pause after the current files, cancel one or all, retry.
#pragma once

#include <QObject>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

#include <duvizeziru/conversion/conversion.h>

class LogRouter;
class QThread;
class QueueModel;
struct QueueItem;

class ConversionRunner : public QObject {
  Q_OBJECT
public:
  // What to do about an output that exists when the settings say "ask";
  // nullopt skips the file. Without an answerer such outputs are kept and
  // the row fails.
  using OverwriteQuestion = std::function<std::optional<ZeOverwritePolicy>(const QString& path)>;

  ConversionRunner(QueueModel* model, LogRouter* log, QObject* parent = nullptr);
  // Cancels what runs and waits for it (each file is finished playable).
  ~ConversionRunner() override;

  // Half the cores, at least one: each conversion keeps more than one busy.
  static int defaultParallel();
  void setParallel(int count);
  int parallel() const { return m_parallel; }
  void setOverwriteQuestion(OverwriteQuestion ask) { m_ask = std::move(ask); }

  // Converts the waiting rows in queue order.
  void start();
  // Starts no further file; those converting finish.
  void pauseAfterCurrent();
  // Stops the row's conversion (keeping a playable partial file) or takes a
  // waiting row out of the run.
  void cancel(quint64 id);
  // Stops every conversion and starts no further file.
  void cancelAll();
  // Puts finished, failed and cancelled rows back in the queue.
  void retry(const QVector<quint64>& ids);

  bool isRunning() const { return m_started && !m_pausing; }
  bool isBusy() const { return !m_jobs.empty(); }
  int converting() const { return static_cast<int>(m_jobs.size()); }

Q_SIGNALS:
  // Started, paused, a file began or ended.
  void stateChanged();
  // How many conversions run at once changed (by a setting or the command line).
  void parallelChanged(int count);
  // Nothing is left to convert; the counts of the run.
  void queueFinished(int done, int failed, int cancelled);

private:
  struct Job;
  void fill();
  bool startJob(const QueueItem& item);
  void fail(quint64 id, const QString& error);
  void onProgress(quint64 id, const ZeConversionProgress& progress);
  void onFinished(quint64 id, const ZeConversionOutcome& outcome);
  std::optional<ZeOverwritePolicy> policyFor(const QString& output);

  QueueModel* m_model;
  LogRouter* m_log;
  int m_parallel;
  OverwriteQuestion m_ask;
  std::vector<std::unique_ptr<Job>> m_jobs;
  bool m_started = false;  // a run is on
  bool m_pausing = false;  // no further file starts
  int m_done = 0, m_failed = 0, m_cancelled = 0;
};

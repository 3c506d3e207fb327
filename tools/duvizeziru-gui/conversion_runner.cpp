/*
 * Turns waiting queue rows into conversions, each on its own thread, and keeps the model's rows up
 * to date while they run. fill() is the hub: starting, retrying, a new parallel count, a finished
 * probe and a finished job lead to it, and it starts rows until the slots are full or decides that
 * the run is over. Worker threads never touch the model; they post progress and outcome as queued
 * calls, which onProgress() and onFinished() handle on the runner's thread. The job list therefore
 * needs no lock, and its size is the number of slots in use.
 */
#include "conversion_runner.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include <duvizeziru/profiles/muxer_context.h>

#include "log_router.h"
#include "queue_model.h"

namespace {

// Conversions run below the desktop: the decoder's and encoder's threads
// they start inherit the nice value.
void lowerThisThreadsPriority() {
  // On Linux the nice value belongs to a thread, so the kernel's thread id limits the change to
  // this worker and what it starts. A thread already at 10 or above is left alone.
  const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
  if (getpriority(PRIO_PROCESS, thread) < 10) setpriority(PRIO_PROCESS, thread, 10);
}

// Progress reaches the window at most this often.
constexpr qint64 kProgressIntervalMs = 100;

ZeConversionSettings jobSettings(const QueueItem& item, const OutputSettings& output, const QString& catalogue) {
  ZeConversionSettings s;
  s.cataloguePath = catalogue.toStdString();
  // An index outside the track list leaves audioStream at its default.
  if (item.audioTrack >= 0 && item.audioTrack < item.audioTracks.size())
    s.audioStream = item.audioTracks[item.audioTrack].kindIndex;
  const bool subtitles = output.subtitles != SubtitleMode::None && item.subtitleTrack >= 0 &&
                         item.subtitleTrack < item.subtitleTracks.size();
  if (subtitles) s.subtitleStream = item.subtitleTracks[item.subtitleTrack].kindIndex;
  // The job keeps a track by default: "none" must say so.
  s.subtitles = !subtitles                                ? ZeSubtitleMode::None
                : output.subtitles == SubtitleMode::Burnt ? ZeSubtitleMode::Burn
                                                          : ZeSubtitleMode::Soft;
  s.title.title = item.title;
  // A cut from 5 to 12 gives start 5 and duration 7; an end of 0, or one not after the start, sets
  // no duration.
  s.startSeconds = std::max(0.0, item.cutStart);
  if (item.cutEnd > s.startSeconds) s.durationSeconds = item.cutEnd - s.startSeconds;
  return s;
}

}  // namespace

// The worker's lambdas hold a raw pointer to this, so a job stays in m_jobs until its thread has
// ended. The unique_ptr keeps its address fixed when the vector grows.
struct ConversionRunner::Job {
  quint64 id = 0;
  std::unique_ptr<CZeConversion> conversion;
  QThread* thread = nullptr;
  QElapsedTimer sinceProgress;  // worker thread only
};

ConversionRunner::ConversionRunner(QueueModel* model, LogRouter* log, QObject* parent)
    : QObject(parent), m_model(model), m_log(log), m_parallel(defaultParallel()) {
  // A probed row may have become convertible, or may have been the last one holding the run open.
  connect(model, &QueueModel::probed, this, [this] {
    if (isRunning()) fill();
  });
}

ConversionRunner::~ConversionRunner() {
  // Every job is asked to stop before the first wait, so they wind down side by side and not one
  // after another.
  for (auto& job : m_jobs) job->conversion->requestStop();
  for (auto& job : m_jobs) {
    job->thread->wait();
    delete job->thread;
  }
}

int ConversionRunner::defaultParallel() { return std::max(1, QThread::idealThreadCount() / 2); }

// A lower count stops nothing: with four jobs and a new limit of two, fill() starts no row until
// fewer than two are left.
void ConversionRunner::setParallel(int count) {
  count = std::max(1, count);
  if (count == m_parallel) return;
  m_parallel = count;
  Q_EMIT parallelChanged(count);
  if (isRunning()) fill();
}

void ConversionRunner::start() {
  // The counts restart only with a new run; resuming a paused one that still has jobs goes on
  // counting.
  if (!m_started) m_done = m_failed = m_cancelled = 0;
  m_started = true;
  m_pausing = false;
  Q_EMIT stateChanged();
  fill();
}

void ConversionRunner::pauseAfterCurrent() {
  if (!m_started) return;
  m_pausing = true;
  // With no job left there is no onFinished() to come that could end the run, so it ends here.
  if (m_jobs.empty()) m_started = false;
  Q_EMIT stateChanged();
}

void ConversionRunner::cancel(quint64 id) {
  for (auto& job : m_jobs) {
    if (job->id == id) {
      // Only a request: the row changes state when the outcome reaches onFinished().
      job->conversion->requestStop();
      return;
    }
  }
  const QueueItem* item = m_model->itemById(id);
  if (item && (item->state == RowState::Waiting || item->state == RowState::Probing))
    m_model->update(id, [](QueueItem& i) { i.state = RowState::Cancelled; });
}

void ConversionRunner::cancelAll() {
  // Pausing makes isRunning() false, so the fill() after each stopped job puts no waiting row in
  // the freed slot.
  pauseAfterCurrent();
  for (auto& job : m_jobs) job->conversion->requestStop();
}

void ConversionRunner::retry(const QVector<quint64>& ids) {
  for (quint64 id : ids) {
    const QueueItem* item = m_model->itemById(id);
    if (!item || !IsRetryable(item->state)) continue;
    // The old path is cleared first, so the row no longer holds it when freshOutputFor() picks a
    // new one.
    m_model->update(id, [](QueueItem& i) { i.outputPath.clear(); });
    const QString output = m_model->freshOutputFor(id);
    m_model->update(id, [&](QueueItem& i) {
      i.state = RowState::Waiting;
      i.error.clear();
      i.fraction = 0;
      i.speed = 0;
      i.secondsLeft = -1;
      i.outputPath = output;
    });
  }
  if (isRunning()) fill();
}

// With a limit of three and one job converting, up to two rows start. A row that startJob() turns
// down takes no slot, so the loop moves on to the next.
void ConversionRunner::fill() {
  for (int row = 0; row < m_model->rowCount() && isRunning() && converting() < m_parallel; ++row) {
    const QueueItem* item = m_model->item(row);
    if (IsConvertible(item->state)) startJob(*item);
  }
  // Rows still being probed may turn out convertible, so they keep the run open even when no job
  // is left.
  const bool probing = m_model->probing() > 0;
  if (m_started && m_jobs.empty() && !probing) {
    bool left = false;
    for (int row = 0; row < m_model->rowCount(); ++row) left |= IsConvertible(m_model->item(row)->state);
    if (!left || m_pausing) {
      m_started = false;
      // A pause that leaves convertible rows ends the run without this signal.
      if (!left) Q_EMIT queueFinished(m_done, m_failed, m_cancelled);
    }
  }
  Q_EMIT stateChanged();
}

// Under Ask, the question is put only if the file exists and an answerer is set; otherwise the
// conversion gets Refuse. Only the answerer can return nullopt, which makes startJob() cancel the
// row.
std::optional<ZeOverwritePolicy> ConversionRunner::policyFor(const QString& output) {
  switch (m_model->outputSettings().existing) {
    case ExistingOutput::Rename: return ZeOverwritePolicy::Rename;
    case ExistingOutput::Overwrite: return ZeOverwritePolicy::Overwrite;
    case ExistingOutput::Ask: break;
  }
  if (!QFileInfo::exists(output) || !m_ask) return ZeOverwritePolicy::Refuse;
  return m_ask(output);
}

// For rows that fail before they have a job; onFinished() counts the others.
void ConversionRunner::fail(quint64 id, const QString& error) {
  ++m_failed;
  m_model->update(id, [&](QueueItem& i) {
    i.state = RowState::Failed;
    i.error = error;
  });
}

bool ConversionRunner::startJob(const QueueItem& item) {
  const quint64 id = item.id;
  const OutputSettings& settings = m_model->outputSettings();
  const ZeCatalogueProfile* entry = m_model->catalogue().find(settings.profileName);
  QString error;
  std::unique_ptr<CZeMuxerContext> profile =
      entry ? BuildConfiguredProfile(*entry, settings, error) : nullptr;
  if (!profile) {
    fail(id, entry ? error : tr("Choose an output profile."));
    return false;
  }
  const QString output = item.outputPath;
  std::optional<ZeOverwritePolicy> policy = policyFor(output);
  if (!policy) {
    ++m_cancelled;
    m_model->update(id, [](QueueItem& i) { i.state = RowState::Cancelled; });
    return false;
  }
  ZeConversionSettings job = jobSettings(item, settings, m_model->catalogue().path());
  job.overwrite = *policy;

  auto running = std::make_unique<Job>();
  running->id = id;
  running->conversion = std::make_unique<CZeConversion>(QFile::encodeName(item.inputPath).toStdString(),
                                                        QFile::encodeName(output).toStdString());
  running->conversion->setSettings(job);
  running->conversion->setProfile(*profile, entry->name);
  Job* raw = running.get();
  running->conversion->setProgressCallback([this, raw](const ZeConversionProgress& p) {
    // The first report passes because the timer is not yet valid, and the last one always passes,
    // so the interval cannot swallow the end.
    if (p.last || !raw->sinceProgress.isValid() || raw->sinceProgress.elapsed() >= kProgressIntervalMs) {
      raw->sinceProgress.start();
      // The id and the report are copied, as the job may be gone when the call is delivered.
      QMetaObject::invokeMethod(this, [this, id = raw->id, p] { onProgress(id, p); }, Qt::QueuedConnection);
    }
    return true;
  });
  running->thread = QThread::create([this, raw] {
    lowerThisThreadsPriority();
    LogRouter::setThreadRow(raw->id);
    ZeConversionOutcome outcome = raw->conversion->run();
    LogRouter::setThreadRow(0);
    // Queued because onFinished() waits for this thread and deletes it, which the thread cannot do
    // to itself.
    QMetaObject::invokeMethod(this, [this, id = raw->id, outcome] { onFinished(id, outcome); },
                              Qt::QueuedConnection);
  });
  m_log->watchOutput(id, output);
  // The row must be Converting before any progress is delivered, since onProgress() ignores other
  // states.
  m_model->update(id, [&](QueueItem& i) {
    i.state = RowState::Converting;
    i.outputPath = output;
    i.fraction = 0;
    i.speed = 0;
    i.secondsLeft = -1;
  });
  // Even a job that ends at once is found by onFinished(): its queued call cannot run on this
  // thread before the push below.
  running->thread->start();
  m_jobs.push_back(std::move(running));
  return true;
}

void ConversionRunner::onProgress(quint64 id, const ZeConversionProgress& p) {
  m_model->update(id, [&](QueueItem& i) {
    if (i.state != RowState::Converting) return;
    i.fraction = std::clamp(p.fraction, 0.0, 1.0);
    // 30 s converted in 10 s is speed 3; with 120 s in total, 90 remain and secondsLeft is 30.
    // Without a speed or a total it is -1.
    i.speed = p.secondsElapsed > 0 ? p.secondsDone / p.secondsElapsed : 0;
    i.secondsLeft = i.speed > 0 && p.secondsTotal > 0 ? std::max(0.0, p.secondsTotal - p.secondsDone) / i.speed : -1;
  });
}

void ConversionRunner::onFinished(quint64 id, const ZeConversionOutcome& outcome) {
  // The outcome is posted from within the thread, which may still be returning, hence the wait
  // before the delete. The job is erased before fill() so that its slot counts as free.
  auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [id](const auto& job) { return job->id == id; });
  if (it == m_jobs.end()) return;
  (*it)->thread->wait();
  delete (*it)->thread;
  m_jobs.erase(it);
  const bool ok = outcome.status == ZeConversionStatus::Ok;
  const bool cancelled = outcome.status == ZeConversionStatus::Cancelled;
  ok ? ++m_done : cancelled ? ++m_cancelled : ++m_failed;
  m_model->update(id, [&](QueueItem& i) {
    i.state = ok ? RowState::Done : cancelled ? RowState::Cancelled : RowState::Failed;
    i.error = ok || cancelled ? QString() : QString::fromStdString(outcome.message);
    if (ok) i.fraction = 1;
    i.secondsLeft = -1;
    // The path written can differ from the one asked for, so the row takes over the reported one.
    if (!outcome.writtenPath.empty()) i.outputPath = QFile::decodeName(outcome.writtenPath.c_str());
  });
  fill();
}

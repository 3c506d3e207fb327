/*
 * Takes the library's log messages on whichever thread logs them and hands each to a queue row or,
 * failing that, to a general signal. A row set for the logging thread wins; otherwise the source
 * path is looked up in maps guarded by one mutex. The model's insert and remove signals keep the
 * maps in step with the queue, and finished lines are posted to the router's thread, where the
 * model is updated.
 */
#include "log_router.h"

#include <QFileInfo>
#include <QMetaObject>

#include <duvizeziru/core/log.h>

#include "queue_model.h"

namespace {

// Each thread has its own copy, so no lock is needed. The value stays until it is set again, also
// on a thread that is reused.
thread_local quint64 t_threadRow = 0;

QString levelName(int level) {
  return level == 1 ? QObject::tr("error") : level == 2 ? QObject::tr("warning") : QObject::tr("info");
}

// The converter writes an output beside itself as ".<stem>.part-*" and
// renames it when complete.
QString temporaryPrefix(const QString& output) {
  // An output "/out/a.b.mp4" gives "/out/.a.b.", because completeBaseName drops only the last
  // suffix.
  const QFileInfo info(output);
  return info.absolutePath() + "/." + info.completeBaseName() + ".";
}

}  // namespace

LogRouter::LogRouter(QueueModel* model, QObject* parent) : QObject(parent), m_model(model) {
  // Rows are known from the moment they are added, so that what reading
  // them logs is theirs too.
  connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    for (int row = first; row <= last; ++row) watchInput(m_model->item(row)->id, m_model->item(row)->inputPath);
  });
  // The rows must still exist here, since their ids are read from the model.
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
    for (int row = first; row <= last; ++row) forget(m_model->item(row)->id);
  });
  // Installed last, so that the first message finds the connections in place.
  ZeSetLogCallbackEx(&LogRouter::receive, this);
}

LogRouter::~LogRouter() { ZeSetLogCallbackEx(nullptr, nullptr); }

void LogRouter::setThreadRow(quint64 id) { t_threadRow = id; }

void LogRouter::watchInput(quint64 id, const QString& input) {
  QMutexLocker guard(&m_lock);
  // A path belongs to one row: adding it again hands its messages to the newer row.
  m_files.insert(QFileInfo(input).absoluteFilePath(), id);
}

void LogRouter::watchOutput(quint64 id, const QString& output) {
  QMutexLocker guard(&m_lock);
  m_files.insert(QFileInfo(output).absoluteFilePath(), id);
  m_outputPrefixes.insert(temporaryPrefix(output), id);
}

void LogRouter::forget(quint64 id) {
  QMutexLocker guard(&m_lock);
  for (QHash<QString, quint64>* map : {&m_files, &m_outputPrefixes})
    map->removeIf([id](const QHash<QString, quint64>::iterator& it) { return it.value() == id; });
}

quint64 LogRouter::rowFor(const char* source) const {
  if (!source) return 0;
  const QString path = QFileInfo(QString::fromUtf8(source)).absoluteFilePath();
  QMutexLocker guard(&m_lock);
  if (quint64 id = m_files.value(path)) return id;
  for (auto it = m_outputPrefixes.begin(); it != m_outputPrefixes.end(); ++it)
    if (path.startsWith(it.key())) return it.value();
  return 0;
}

void LogRouter::receive(int level, const char* message, const char* source, void* user) {
  auto* self = static_cast<LogRouter*>(user);
  const quint64 id = t_threadRow ? t_threadRow : self->rowFor(source);
  self->deliver(id, QString("%1: %2").arg(levelName(level), QString::fromUtf8(message ? message : "")));
}

void LogRouter::deliver(quint64 id, const QString& line) {
  // Queued to the router's thread; dropped once the router is gone.
  QMetaObject::invokeMethod(
      this,
      [this, id, line] {
        // The row may have been removed while the line waited in the event queue; the line then
        // goes out as a general message.
        if (id && m_model->rowOf(id) >= 0)
          m_model->appendLog(id, line);
        else
          Q_EMIT generalMessage(line);
      },
      Qt::QueuedConnection);
}

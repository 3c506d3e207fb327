// The library's messages, each to the queue row of the file it is about.
#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

class QueueModel;

class LogRouter : public QObject {
  Q_OBJECT
public:
  // Installs itself as the library's log sink until destroyed.
  explicit LogRouter(QueueModel* model, QObject* parent = nullptr);
  ~LogRouter() override;

  // Messages about the file go to row id; any thread.
  void watchInput(quint64 id, const QString& input);
  // The same for an output and the temporary file written beside it.
  void watchOutput(quint64 id, const QString& output);
  void forget(quint64 id);
  // Messages logged on the calling thread go to row id (0: none).
  static void setThreadRow(quint64 id);

Q_SIGNALS:
  // A message about no row of the queue.
  void generalMessage(const QString& line);

private:
  static void receive(int level, const char* message, const char* source, void* user);
  quint64 rowFor(const char* source) const;
  void deliver(quint64 id, const QString& line);

  QueueModel* m_model;
  mutable QMutex m_lock;
  QHash<QString, quint64> m_files;           // input or output path -> row
  QHash<QString, quint64> m_outputPrefixes;   // folder/.stem. -> row
};

// The queue of files as a table: one row per input, the columns the queue
// view shows. Rows keep an id so that probes, conversions and log lines
// still find them after rows move.
#pragma once

#include <QAbstractTableModel>
#include <QSize>
#include <QThreadPool>
#include <QVector>
#include <functional>

#include "output_settings.h"
#include "profile_catalogue.h"
#include "queue_item.h"

struct ProbeResult;

class QueueModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { FileColumn, LengthColumn, TracksColumn, OutputColumn, ProgressColumn, ColumnCount };
  enum Role { StateRole = Qt::UserRole + 1, FractionRole, IdRole };

  explicit QueueModel(const ProfileCatalogue& catalogue, QObject* parent = nullptr);
  // Waits for the probes still reading.
  ~QueueModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Adds a row per file (folders give their known inputs) and reads each in
  // the background; the rows' ids.
  QVector<quint64> addFiles(const QStringList& paths);
  void removeRows(QVector<int> rows);
  // Moves the rows one place up (-1) or down (+1), keeping their order.
  void moveRows(QVector<int> rows, int direction);

  const QueueItem* item(int row) const;
  const QueueItem* itemById(quint64 id) const;
  int rowOf(quint64 id) const;
  // Applies change to the row with that id and refreshes its cells.
  void update(quint64 id, const std::function<void(QueueItem&)>& change);
  void appendLog(quint64 id, const QString& line);
  // Converts that title of the row's DVD; its length and tracks follow.
  void chooseTitle(quint64 id, int title);

  // The output a retried row gets again.
  QString freshOutputFor(quint64 id) const;
  // The settings every waiting row's output name follows.
  void setOutputSettings(const OutputSettings& settings);
  const OutputSettings& outputSettings() const { return m_settings; }
  const ProfileCatalogue& catalogue() const { return m_catalogue; }
  // Thumbnail size; set before adding files.
  void setThumbnailBox(const QSize& box) { m_thumbnailBox = box; }

  // Rows still being read.
  int probing() const;

Q_SIGNALS:
  void logAppended(quint64 id, const QString& line);
  // A row's probe ended (its state is no longer Probing).
  void probed(quint64 id);

private:
  void applyProbe(quint64 id, const ProbeResult& result);
  // The output name for the row under the current settings, free among
  // the queue's other outputs.
  QString outputFor(const QueueItem& item) const;
  bool outputClaimed(const QString& path, quint64 except) const;
  QVariant display(const QueueItem& item, int column) const;
  void refresh(int row);

  const ProfileCatalogue& m_catalogue;
  QVector<QueueItem> m_items;
  quint64 m_nextId = 1;
  OutputSettings m_settings;
  QSize m_thumbnailBox{96, 54};
  QThreadPool m_probes;  // last: waited for before the rows go
};

// "1:02:03" or "2:03".
QString FormatDuration(double seconds);

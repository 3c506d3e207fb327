/*
 * Holds the queue's rows and presents them as a table. addFiles inserts rows in the Probing state
 * and starts a pool task for each; the result returns through a queued call to applyProbe, so
 * m_items is touched on the model's own thread alone. Rows are addressed by id wherever time may
 * pass, since moves and removals shift row numbers. Changes go through update, which also
 * refreshes the view, and output names are chosen against the names other rows already hold.
 */
#include "queue_model.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "input_types.h"
#include "media_probe.h"

QString FormatDuration(double seconds) {
  // Rounds to the nearest second before splitting: 59.6 becomes 60 and shows as 1:00, and 3723.4
  // shows as 1:02:03. Negative lengths count as 0.
  const long long total = static_cast<long long>(std::max(0.0, seconds) + 0.5);
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  return h > 0 ? QString("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'))
               : QString("%1:%2").arg(m).arg(s, 2, 10, QChar('0'));
}

namespace {

constexpr int kKeptLogLines = 2000;

// A choice outside the list, kNoSubtitles among them, gives an empty text that tracksText leaves
// out.
QString chosenTrack(const QVector<TrackInfo>& tracks, int chosen, const QString& kind) {
  if (chosen < 0 || chosen >= tracks.size()) return QString();
  return QString("%1 %2").arg(kind, tracks[chosen].label);
}

// The cell shows the codecs only; the tooltip tells all.
QString shortTrack(const QVector<TrackInfo>& tracks, int chosen) {
  if (chosen < 0 || chosen >= tracks.size()) return QString();
  // Cuts the leading number: "1: eng, ac3, 6 ch" becomes "eng, ac3, 6 ch". This relies on labels
  // starting with a number and ": ", as the probe writes them.
  return tracks[chosen].label.section(": ", 1);
}

QString tracksText(const QueueItem& item, bool withSubtitles, bool full) {
  QStringList parts;
  const QString video = full ? chosenTrack(item.videoTracks, 0, QObject::tr("Video"))
                             : shortTrack(item.videoTracks, 0);
  const QString audio = full ? chosenTrack(item.audioTracks, item.audioTrack, QObject::tr("Audio"))
                             : shortTrack(item.audioTracks, item.audioTrack);
  const int subtitleTrack = withSubtitles ? item.subtitleTrack : kNoSubtitles;
  const QString subtitles = full ? chosenTrack(item.subtitleTracks, subtitleTrack, QObject::tr("Subtitles"))
                                 : shortTrack(item.subtitleTracks, subtitleTrack);
  for (const QString& part : {video, audio, subtitles})
    if (!part.isEmpty()) parts << part;
  return parts.join(QStringLiteral("\n"));
}

QString progressText(const QueueItem& item) {
  if (item.state == RowState::Unreadable || item.state == RowState::Failed) return item.error;
  if (item.state != RowState::Converting) return RowStateName(item.state);
  // Truncated, so 0.999 shows 99% and 100% waits for the full fraction.
  QString text = QString("%1%").arg(static_cast<int>(item.fraction * 100));
  if (item.speed > 0) text += QString(" · %1×").arg(item.speed, 0, 'f', 1);
  if (item.secondsLeft >= 0) text += QObject::tr(" · %1 left").arg(FormatDuration(item.secondsLeft));
  return text;
}

}  // namespace

QueueModel::QueueModel(const ProfileCatalogue& catalogue, QObject* parent)
    : QAbstractTableModel(parent), m_catalogue(catalogue) {}

// The tasks capture this, so the pool must be empty before the members go.
QueueModel::~QueueModel() { m_probes.waitForDone(); }

// A table's cells have no children, hence 0 for a valid parent.
int QueueModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_items.size(); }

int QueueModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant QueueModel::display(const QueueItem& item, int column) const {
  switch (column) {
    case FileColumn: return QFileInfo(item.inputPath).fileName();
    case LengthColumn: return item.state == RowState::Probing ? QString() : FormatDuration(item.lengthSeconds);
    case TracksColumn: return tracksText(item, m_settings.subtitles != SubtitleMode::None, false);
    case OutputColumn: return item.outputPath.isEmpty() ? QString() : QFileInfo(item.outputPath).fileName();
    case ProgressColumn: return progressText(item);
  }
  return QVariant();
}

QVariant QueueModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_items.size()) return QVariant();
  const QueueItem& item = m_items[index.row()];
  switch (role) {
    case Qt::DisplayRole: return display(item, index.column());
    case Qt::DecorationRole:
      return index.column() == FileColumn && !item.thumbnail.isNull() ? QVariant(item.thumbnail) : QVariant();
    case Qt::ToolTipRole:
      if (index.column() == FileColumn) return item.inputPath;
      if (index.column() == OutputColumn) return item.outputPath;
      if (index.column() == TracksColumn) return tracksText(item, m_settings.subtitles != SubtitleMode::None, true);
      return display(item, index.column());
    // ProgressDelegate reads this role and the next to choose and fill its bar.
    case StateRole: return static_cast<int>(item.state);
    case FractionRole: return item.fraction;
    case IdRole: return item.id;
  }
  return QVariant();
}

QVariant QueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  // Indexed by column, so the order must follow the column enum.
  static const char* const titles[] = {"File", "Length", "Tracks", "Output", "Progress"};
  return section >= 0 && section < ColumnCount ? tr(titles[section]) : QVariant();
}

Qt::ItemFlags QueueModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVector<quint64> QueueModel::addFiles(const QStringList& paths) {
  QVector<quint64> ids;
  const QStringList files = CollectInputs(paths);
  if (files.isEmpty()) return ids;
  // The range is inclusive, which is why an empty list returned earlier.
  beginInsertRows(QModelIndex(), m_items.size(), m_items.size() + files.size() - 1);
  for (const QString& file : files) {
    QueueItem item;
    item.id = m_nextId++;
    item.inputPath = QFileInfo(file).absoluteFilePath();
    m_items.push_back(item);
    ids.push_back(item.id);
  }
  endInsertRows();
  // Copied here so the tasks do not read the member from another thread.
  const QSize box = m_thumbnailBox;
  for (const quint64 id : ids) {
    const QString path = m_items[rowOf(id)].inputPath;
    // The model outlives its probes; a result for a removed row is dropped.
    m_probes.start([this, id, path, box] {
      ProbeResult result = ProbeMedia(path, box);
      QMetaObject::invokeMethod(this, [this, id, result] { applyProbe(id, result); }, Qt::QueuedConnection);
    });
  }
  return ids;
}

void QueueModel::applyProbe(quint64 id, const ProbeResult& result) {
  if (rowOf(id) < 0) return;
  update(id, [&](QueueItem& item) {
    // The probe's result fills a row just once; a row that has left Probing keeps its values.
    if (item.state != RowState::Probing) return;
    item.state = result.ok ? RowState::Waiting : RowState::Unreadable;
    item.error = result.error;
    item.lengthSeconds = result.lengthSeconds;
    item.videoTracks = result.videoTracks;
    item.audioTracks = result.audioTracks;
    item.subtitleTracks = result.subtitleTracks;
    // The subtitles setting says whether they are used; the first track is
    // the one the user most likely wants.
    item.subtitleTrack = result.subtitleTracks.isEmpty() ? kNoSubtitles : 0;
    item.thumbnail = result.thumbnail;
    item.titles = result.titles;
    item.title = result.mainTitle;
    // Uses the settings in force now, which may have changed since the file was added.
    item.outputPath = result.ok ? outputFor(item) : QString();
  });
  Q_EMIT probed(id);
}

void QueueModel::removeRows(QVector<int> rows) {
  // Removing from the bottom up keeps the remaining row numbers valid. Duplicates are dropped, as
  // a second removal of row 3 would take the row that moved into its place.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int row : rows) {
    if (row < 0 || row >= m_items.size()) continue;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.remove(row);
    endRemoveRows();
  }
}

void QueueModel::moveRows(QVector<int> rows, int direction) {
  // The row nearest the target edge goes first. Moving rows 0 and 1 down does 1 to 2, then 0 to 1;
  // in the other order the second step would move the same item again.
  std::sort(rows.begin(), rows.end());
  if (direction > 0) std::reverse(rows.begin(), rows.end());
  for (int row : rows) {
    const int to = row + direction;
    // Stops rather than skips: with rows 0 and 1 moving up, row 0 cannot, and row 1 must not jump
    // over it.
    if (row < 0 || row >= m_items.size() || to < 0 || to >= m_items.size()) return;
    // Qt wants the row to insert before, counted before the move, so going down from 2 to 3 passes
    // 4.
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), direction > 0 ? to + 1 : to);
    m_items.move(row, to);
    endMoveRows();
  }
}

const QueueItem* QueueModel::item(int row) const {
  return row >= 0 && row < m_items.size() ? &m_items[row] : nullptr;
}

const QueueItem* QueueModel::itemById(quint64 id) const { return item(rowOf(id)); }

int QueueModel::rowOf(quint64 id) const {
  for (int i = 0; i < m_items.size(); ++i)
    if (m_items[i].id == id) return i;
  return -1;
}

// An unknown id is ignored, so late news about a removed row does no harm. The change must not add
// or remove rows, because it holds a reference into m_items.
void QueueModel::update(quint64 id, const std::function<void(QueueItem&)>& change) {
  const int row = rowOf(id);
  if (row < 0) return;
  change(m_items[row]);
  refresh(row);
}

void QueueModel::refresh(int row) { Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1)); }

void QueueModel::appendLog(quint64 id, const QString& line) {
  const int row = rowOf(id);
  if (row < 0) return;
  QStringList& log = m_items[row].log;
  // A damaged file can log the same error for every packet: the last lines tell.
  if (log.size() >= kKeptLogLines) log.removeFirst();
  log.append(line);
  Q_EMIT logAppended(id, line);
}

// Looks at the queue's rows, not the disk. Finished and failed rows still hold their names;
// unreadable ones do not.
bool QueueModel::outputClaimed(const QString& path, quint64 except) const {
  return std::any_of(m_items.begin(), m_items.end(), [&](const QueueItem& other) {
    return other.id != except && other.state != RowState::Unreadable && other.outputPath == path;
  });
}

// Two inputs of one name (film.mkv, film.avi) must not write one output.
QString QueueModel::outputFor(const QueueItem& item) const {
  const QString path = OutputPathFor(item.inputPath, m_settings, m_catalogue.find(m_settings.profileName));
  const QFileInfo info(path);
  QString free = path;
  // Counting starts at 2: with film.mp4 taken, the next input gets "film (2).mp4", then "film
  // (3).mp4".
  for (int n = 2; outputClaimed(free, item.id); ++n)
    free = info.dir().filePath(QString("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
  return free;
}

// Track choices and the cut are reset because they refer to the previous title's lists and
// timeline. A title the disc lacks changes nothing.
void QueueModel::chooseTitle(quint64 id, int title) {
  update(id, [title](QueueItem& item) {
    for (const TitleInfo& t : item.titles) {
      if (t.index != title) continue;
      item.title = title;
      item.lengthSeconds = t.lengthSeconds;
      item.audioTracks = t.audioTracks;
      item.subtitleTracks = t.subtitleTracks;
      item.audioTrack = 0;
      item.subtitleTrack = t.subtitleTracks.isEmpty() ? kNoSubtitles : 0;
      item.cutStart = item.cutEnd = 0;
    }
  });
}

// Computes a name without storing it; an unknown id gives an empty string.
QString QueueModel::freshOutputFor(quint64 id) const {
  const QueueItem* item = itemById(id);
  return item ? outputFor(*item) : QString();
}

void QueueModel::setOutputSettings(const OutputSettings& settings) {
  m_settings = settings;
  // Waiting rows drop their old names first, so that stale ones do not count as claimed; the next
  // loop then hands out names in row order. Rows in other states keep theirs.
  for (QueueItem& item : m_items)
    if (item.state == RowState::Waiting) item.outputPath.clear();
  for (int row = 0; row < m_items.size(); ++row) {
    if (m_items[row].state == RowState::Waiting) m_items[row].outputPath = outputFor(m_items[row]);
    refresh(row);  // the tracks shown follow the subtitles setting
  }
}

int QueueModel::probing() const {
  return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                        [](const QueueItem& i) { return i.state == RowState::Probing; }));
}

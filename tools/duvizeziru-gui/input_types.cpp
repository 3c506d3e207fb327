/*
 * Turns the library's table of input types into file-dialog filters, an extension test and a list
 * of inputs for the paths a user hands over. The table is read once and cached, and both the
 * filters and the test draw on that cache. Folders are walked recursively, with the test deciding
 * which files count, while paths that are not folders pass through untested.
 */
#include "input_types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/input/disc_titles.h>

namespace {

struct TypeTable {
  QStringList video, audio, images;  // extensions without dots, lower case
};

// The table lists DVD images among the videos; the dialog offers them
// under a filter of their own.
bool isDiscImage(const QString& extension) { return extension == "iso"; }

// Filled on the first call and kept for the rest of the program.
const TypeTable& typeTable() {
  static const TypeTable table = [] {
    TypeTable t;
    for (int i = 0; i < ZeGetSupportFileTypesCount(); ++i) {
      const ZeWChar* ext = ZeGetSupportFileTypesExt(i);
      // A null entry must not turn into an empty extension, which would make files without a
      // suffix count as known.
      if (!ext) continue;
      const QString e = QString::fromUtf16(ext).toLower();
      (isDiscImage(e) ? t.images : ZeIsAudioFileTypes(i) ? t.audio : t.video) << e;
    }
    return t;
  }();
  return table;
}

QString filterOf(const QString& title, const QStringList& extensions) {
  QStringList patterns;
  for (const QString& e : extensions) patterns << "*." + e;
  return QString("%1 (%2)").arg(title, patterns.join(' '));
}

}  // namespace

QStringList InputFileFilters() {
  const TypeTable& t = typeTable();
  return {filterOf(QObject::tr("Media files"), t.video + t.audio + t.images),
          filterOf(QObject::tr("Video files"), t.video), filterOf(QObject::tr("Audio files"), t.audio),
          filterOf(QObject::tr("DVD images"), t.images), QObject::tr("All files (*)")};
}

bool IsKnownInputType(const QString& path) {
  const TypeTable& t = typeTable();
  // Only the part after the last dot counts: "trip.part1.MKV" gives "mkv".
  const QString e = QFileInfo(path).suffix().toLower();
  return t.video.contains(e) || t.audio.contains(e) || t.images.contains(e);
}

namespace {

bool isDisc(const QString& folder) { return ZeIsDiscPath(QFile::encodeName(folder).toStdString()); }

// The known inputs below folder, sorted; a DVD folder is one input, not
// the VOB files inside it.
void collectFolder(const QString& folder, QStringList& found) {
  if (isDisc(folder)) {
    found << folder;
    return;
  }
  const QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable,
                                                  QDir::Name | QDir::DirsLast)) {
    // Linked folders are not followed, so a link to a parent folder cannot make the walk endless.
    if (entry.isDir() && !entry.isSymLink())
      collectFolder(entry.filePath(), found);
    else if (entry.isFile() && IsKnownInputType(entry.filePath()))
      found << entry.filePath();
  }
}

}  // namespace

QStringList CollectInputs(const QStringList& paths) {
  QStringList found;
  for (const QString& path : paths) {
    // A file named directly is kept whatever its extension, and duplicates are not removed.
    if (QFileInfo(path).isDir())
      collectFolder(path, found);
    else
      found << path;
  }
  return found;
}

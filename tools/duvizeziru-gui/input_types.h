// The files the library opens, from its table of input types: the add
// dialog's filters and what a dropped folder contributes.
#pragma once

#include <QString>
#include <QStringList>

// "Video files (*.mp4 *.mkv ...)", "Audio files (...)", "DVD images (*.iso)"
// and "All files (*)", for QFileDialog.
QStringList InputFileFilters();
// True when the extension of path is in the table (case-insensitive).
bool IsKnownInputType(const QString& path);
// Files as given, and for folders every known input below them, sorted; a
// DVD folder (one holding VIDEO_TS) counts as one input.
QStringList CollectInputs(const QStringList& paths);

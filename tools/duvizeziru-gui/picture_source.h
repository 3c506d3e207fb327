// The picture a file shows at a time, as the library decodes it, for
// thumbnails and the cut preview.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The picture shown at seconds, brought to square pixels and scaled to fit
// box (aspect kept); a null image when the file has no picture there. On a
// DVD, of the title given (0: the main title). Any thread.
QImage PictureAt(const QString& path, double seconds, const QSize& box, int title = 0);

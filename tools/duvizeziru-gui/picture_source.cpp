/*
 * Decodes a single picture and hands it over as a QImage. Each call to PictureAt opens its own
 * decoder and shares no state with others; toImage has the library scale the frame and convert it
 * to RGB, then copies the pixels out. A failure at any step gives a null image.
 */
#include "picture_source.h"

#include <algorithm>
#include <memory>

#include <QFile>

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/frames/video_frame.h>

namespace {

struct DecoderDeleter {
  void operator()(IZeDecoderInterface* decoder) const { ZeDestroyDecoder(decoder); }
};
struct PictureDeleter {
  void operator()(CZeVideoFrame* frame) const { ZeDestroyVideoFrame(frame); }
};

// The library's frames keep sizes within 8..2048 and even.
int evenWithinLimits(double value) { return std::clamp(static_cast<int>(value / 2) * 2, 8, 2048); }

// The limits win over the aspect: 2000x10 in a 160x90 box scales to a height of about 1, which is
// raised to 8.
QSize fitted(int width, int height, const QSize& box) {
  QSize size(width, height);
  size.scale(box, Qt::KeepAspectRatio);
  return QSize(evenWithinLimits(size.width()), evenWithinLimits(size.height()));
}

QImage toImage(CZeVideoFrame& frame, const QSize& box) {
  const QSize size = fitted(ZeGetFrameDisplayWidth(&frame), ZeGetFrameDisplayHeight(&frame), box);
  if (!frame.SetDisplayFormat(size.width(), size.height(), ZE_PIX_FMT_RGB24)) return QImage();
  QImage image(ZeGetVideoFrameWidth(&frame), ZeGetVideoFrameHeight(&frame), QImage::Format_RGB888);
  const unsigned char* rows = ZeGetFramePanelData(0, &frame);
  const int stride = ZeGetFramePanelStrideline(0, &frame);
  if (!rows || stride < image.width() * 3) return QImage();
  // Rows are copied singly because the two strides can differ: QImage pads a row to 4 bytes, so
  // 162 pixels take 486 bytes but occupy 488.
  for (int y = 0; y < image.height(); ++y)
    std::copy(rows + y * stride, rows + y * stride + image.width() * 3, image.scanLine(y));
  return image;
}

}  // namespace

QImage PictureAt(const QString& path, double seconds, const QSize& box, int title) {
  std::unique_ptr<IZeDecoderInterface, DecoderDeleter> decoder(
      ZeCreateDecoderTitle(QFile::encodeName(path).constData(), title));
  if (!decoder) return QImage();
  const int64_t at = ZeSecondsToTimeUnits(std::max(0.0, seconds), ZeRounding::TowardZero);
  // Declared after the decoder, so the picture is destroyed before it.
  std::unique_ptr<CZeVideoFrame, PictureDeleter> picture(ZeGetPictureAt(at, decoder.get()));
  return picture ? toImage(*picture, box) : QImage();
}

// A drawing surface laid over memory that belongs to someone else (usually a
// video frame's pixel buffer): nothing is copied, every pixel written lands
// in that memory.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/object.h>

// The four pixel layouts a surface understands. The values are the pixel
// format codes hosts have always stored for them.
enum ZeBitmapFormat {
  ZE_BITMAP_FORMAT_NONE = 0,
  // 16-bit little-endian words, bit 15 unused, then 5 bits each of R, G, B.
  ZE_BITMAP_FORMAT_16BPP_RGB555 = 0x21005,
  // 16-bit little-endian words: 5 bits R (high), 6 bits G, 5 bits B (low).
  ZE_BITMAP_FORMAT_16BPP_RGB565 = 0x21006,
  // Bytes B, G, R per pixel.
  ZE_BITMAP_FORMAT_24BPP_RGB = 0x21808,
  // Bytes B, G, R, A per pixel, alpha not premultiplied.
  ZE_BITMAP_FORMAT_32BPP_ARGB = 0x26200A,
};

// Order of the colour fields inside a 16-bit word. The red-high order is the
// meaning of the 16-bit formats above; blue-high describes memory whose words
// hold blue in the top bits (FFmpeg's BGR565/BGR555), so that such pixels can
// be drawn on without their colours being swapped.
enum ZeBitmapChannelOrder {
  ZE_BITMAP_RED_HIGH = 0,
  ZE_BITMAP_BLUE_HIGH = 1,
};

class ZE_EXPORT CZeBitmap : public CZeObject {
public:
  // A surface over scan0: rows of stride bytes, the first row first. The
  // memory stays the caller's and must outlive the surface. A surface whose
  // values make no sense (null memory, sizes below 1, a stride shorter than a
  // row, an unknown format) is still built and reports !IsValid(); every
  // drawing on it fails.
  CZeBitmap(int width, int height, int stride, ZeBitmapFormat format, uint8_t* scan0,
            ZeBitmapChannelOrder order = ZE_BITMAP_RED_HIGH);
  CZeBitmap(const CZeBitmap&) = default;
  CZeBitmap& operator=(const CZeBitmap&) = default;
  ~CZeBitmap() override = default;

  bool IsValid() const;
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetStride() const { return m_stride; }
  ZeBitmapFormat GetPixelFormat() const { return m_format; }
  ZeBitmapChannelOrder GetChannelOrder() const { return m_order; }
  uint8_t* GetScan0() const { return m_scan0; }

  // Bytes per pixel of a format; 0 for an unknown one.
  static int BytesPerPixel(ZeBitmapFormat format);

  // The pixel at (x, y) as 0xAARRGGBB; formats without alpha report 255.
  // 0 outside the surface or on an invalid one.
  uint32_t GetPixel(int x, int y) const;
  // Stores colour (0xAARRGGBB) as it is; outside the surface nothing happens.
  void SetPixel(int x, int y, uint32_t argb);
  // Lays colour over the pixel with colour's alpha scaled by coverage
  // (0 to 255): source-over compositing, exact for 8-bit channels.
  void BlendPixel(int x, int y, uint32_t argb, unsigned coverage);

private:
  uint8_t* pixelAddress(int x, int y) const;
  uint32_t decode16(uint16_t word) const;
  uint16_t encode16(uint32_t argb) const;

  int m_width;
  int m_height;
  int m_stride;
  ZeBitmapFormat m_format;
  uint8_t* m_scan0;
  ZeBitmapChannelOrder m_order;
};

ZE_EXTERN_C_BEGIN
// Frees a surface handed out by CZeVideoFrame::ConvertToBitmap or
// ConvertToImageRef (the same as CZeVideoFrame::DeallocBitmap); null is
// ignored. The memory under the surface is not touched.
ZE_EXPORT void DeallocZeImageRef(CZeBitmap* bitmap);
ZE_EXTERN_C_END

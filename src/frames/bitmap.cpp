/*
 * Reads, writes and blends single pixels in memory described by a start address, a stride and a
 * format. Each access gets its address from one function that refuses unusable bitmaps and
 * coordinates outside the picture. Colours travel as 32-bit ARGB whatever the storage, and
 * blending is a read, a mix and a write. The 16-bit decoder and encoder must stay mirror images of
 * each other.
 */
#include <duvizeziru/frames/bitmap.h>

#include <stddef.h>

namespace {

uint32_t packArgb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

unsigned channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

// Widens an n-bit field to 8 bits so that the field's maximum becomes 255.
unsigned widen(unsigned value, int bits) {
  // Fills the low bits with the field's own top bits: for 5 bits, 31 becomes 248 | 7 = 255 and 16
  // becomes 128 | 4 = 132. The second shift needs at least 4 bits.
  return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

unsigned narrow(unsigned value, int bits) {
  unsigned maximum = (1u << bits) - 1;
  // Adding 127 rounds to the nearest step, so 132 goes back to 16 in 5 bits.
  return (value * maximum + 127) / 255;
}

}  // namespace

CZeBitmap::CZeBitmap(int width, int height, int stride, ZeBitmapFormat format, uint8_t* scan0,
                     ZeBitmapChannelOrder order)
    : m_width(width), m_height(height), m_stride(stride), m_format(format), m_scan0(scan0),
      m_order(order) {}

int CZeBitmap::BytesPerPixel(ZeBitmapFormat format) {
  switch (format) {
    case ZE_BITMAP_FORMAT_16BPP_RGB555:
    case ZE_BITMAP_FORMAT_16BPP_RGB565:
      return 2;
    case ZE_BITMAP_FORMAT_24BPP_RGB:
      return 3;
    case ZE_BITMAP_FORMAT_32BPP_ARGB:
      return 4;
    default:
      return 0;
  }
}

bool CZeBitmap::IsValid() const {
  int bytes = BytesPerPixel(m_format);
  // The row size is computed in 64 bits so that a large width cannot overflow. A negative stride
  // fails this test, so rows must run downwards in memory.
  return m_scan0 && bytes > 0 && m_width > 0 && m_height > 0 &&
         static_cast<long long>(m_stride) >= static_cast<long long>(m_width) * bytes;
}

uint8_t* CZeBitmap::pixelAddress(int x, int y) const {
  if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height) return nullptr;
  return m_scan0 + static_cast<ptrdiff_t>(y) * m_stride +
         static_cast<ptrdiff_t>(x) * BytesPerPixel(m_format);
}

uint32_t CZeBitmap::decode16(uint16_t word) const {
  unsigned high, middle, low;
  if (m_format == ZE_BITMAP_FORMAT_16BPP_RGB565) {
    high = widen((word >> 11) & 0x1F, 5);
    middle = widen((word >> 5) & 0x3F, 6);
    low = widen(word & 0x1F, 5);
  } else {
    high = widen((word >> 10) & 0x1F, 5);
    middle = widen((word >> 5) & 0x1F, 5);
    low = widen(word & 0x1F, 5);
  }
  // The channel order matters for the 16-bit formats only; the others have fixed byte positions.
  if (m_order == ZE_BITMAP_BLUE_HIGH) return packArgb(255, low, middle, high);
  return packArgb(255, high, middle, low);
}

uint16_t CZeBitmap::encode16(uint32_t argb) const {
  unsigned high = channel(argb, 16), middle = channel(argb, 8), low = channel(argb, 0);
  if (m_order == ZE_BITMAP_BLUE_HIGH) {
    unsigned swap = high;
    high = low;
    low = swap;
  }
  if (m_format == ZE_BITMAP_FORMAT_16BPP_RGB565)
    return static_cast<uint16_t>((narrow(high, 5) << 11) | (narrow(middle, 6) << 5) | narrow(low, 5));
  return static_cast<uint16_t>((narrow(high, 5) << 10) | (narrow(middle, 5) << 5) | narrow(low, 5));
}

uint32_t CZeBitmap::GetPixel(int x, int y) const {
  const uint8_t* p = pixelAddress(x, y);
  // Returns 0 for a refused pixel, the same value as a fully transparent black one.
  if (!p) return 0;
  switch (m_format) {
    case ZE_BITMAP_FORMAT_32BPP_ARGB:
      return packArgb(p[3], p[2], p[1], p[0]);
    case ZE_BITMAP_FORMAT_24BPP_RGB:
      return packArgb(255, p[2], p[1], p[0]);
    default: {
      // The word is put together low byte first, whatever the byte order of the processor.
      uint16_t word = static_cast<uint16_t>(p[0] | (p[1] << 8));
      return decode16(word);
    }
  }
}

void CZeBitmap::SetPixel(int x, int y, uint32_t argb) {
  uint8_t* p = pixelAddress(x, y);
  if (!p) return;
  switch (m_format) {
    case ZE_BITMAP_FORMAT_32BPP_ARGB:
      // Only the 32-bit format stores alpha; the colour bytes below are shared with 24-bit.
      p[3] = static_cast<uint8_t>(channel(argb, 24));
      [[fallthrough]];
    case ZE_BITMAP_FORMAT_24BPP_RGB:
      p[2] = static_cast<uint8_t>(channel(argb, 16));
      p[1] = static_cast<uint8_t>(channel(argb, 8));
      p[0] = static_cast<uint8_t>(channel(argb, 0));
      break;
    default: {
      uint16_t word = encode16(argb);
      p[0] = static_cast<uint8_t>(word & 0xFF);
      p[1] = static_cast<uint8_t>(word >> 8);
      break;
    }
  }
}

void CZeBitmap::BlendPixel(int x, int y, uint32_t argb, unsigned coverage) {
  if (coverage > 255) coverage = 255;
  unsigned sa = (channel(argb, 24) * coverage + 127) / 255;
  // A zero alpha has to stop here, because outAlpha could then be 0 and it is the divisor below.
  if (sa == 0 || !pixelAddress(x, y)) return;
  uint32_t under = GetPixel(x, y);
  unsigned da = channel(under, 24);
  // Alpha and colours in units of 1/65025 so that every step stays exact.
  unsigned outAlpha = sa * 255 + da * (255 - sa);
  unsigned out[3];
  for (int i = 0; i < 3; ++i) {
    int shift = 16 - 8 * i;
    // White at alpha 128 over opaque black gives 8,323,200 / 65,025 = 128. The sum never exceeds
    // 255 * 65,025, which fits in 32 bits.
    unsigned weighted = channel(argb, shift) * sa * 255 + channel(under, shift) * da * (255 - sa);
    out[i] = (weighted + outAlpha / 2) / outAlpha;
  }
  SetPixel(x, y, packArgb((outAlpha + 127) / 255, out[0], out[1], out[2]));
}

void DeallocZeImageRef(CZeBitmap* bitmap) { delete bitmap; }

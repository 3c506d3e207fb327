// A drawing context on one surface: outlines of rectangles and lines of text,
// written straight into the surface's memory.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/font.h>
#include <duvizeziru/core/geometry.h>
#include <duvizeziru/frames/bitmap.h>

// Pen patterns for outlines, in units of the one-pixel pen.
enum ZeLineStyle {
  ZE_LINE_STYLE_SOLID = 0,         // unbroken
  ZE_LINE_STYLE_DASH = 1,          // 3 on, 1 off
  ZE_LINE_STYLE_DOT = 2,           // 1 on, 1 off
  ZE_LINE_STYLE_DASH_DOT = 3,      // 3 on, 1 off, 1 on, 1 off
  ZE_LINE_STYLE_DASH_DOT_DOT = 4,  // 3 on, 1 off, 1 on, 1 off, 1 on, 1 off
};

class ZE_EXPORT CZeGraphics : public CZeObject {
public:
  // Draws on bitmap, which must outlive the context and is not owned. A null
  // or invalid surface still gives a context; every drawing with it fails.
  explicit CZeGraphics(CZeBitmap* bitmap) : m_bitmap(bitmap) {}
  CZeGraphics(const CZeGraphics&) = delete;
  CZeGraphics& operator=(const CZeGraphics&) = delete;
  ~CZeGraphics() override = default;

  bool IsValid() const { return m_bitmap && m_bitmap->IsValid(); }
  CZeBitmap* GetBitmap() const { return m_bitmap; }

  // One-pixel outline through columns left..left+width and rows
  // top..top+height (a pen tracing the rectangle's edges), in colour
  // (0xAARRGGBB, blended by its alpha) and style. Whatever lies outside the
  // surface is cut off. False on an invalid context, a negative size or an
  // unknown style.
  bool DrawRectangle(const CZeRect& rect, uint32_t argb, ZeLineStyle style);

  // Up to length UTF-16 units of text (stopping early at a NUL) in font's
  // family, pixel size and colour, anti-aliased and blended by the colour's
  // alpha: word-wrapped to layout's width, a new line at each '\n', every
  // line centred, lines from layout's top down; nothing is drawn outside
  // layout or the surface. False on an invalid context, null text, a font
  // size below 1, or when no font can be loaded at all.
  bool DrawString(const ZeWChar* text, int length, const CZeFont& font, const CZeRect& layout);

private:
  CZeBitmap* m_bitmap;
};

// The drawing helpers the frames use: one call per rectangle or text block on
// a graphics context.
#pragma once

#include <duvizeziru/frames/graphics.h>

class ZE_EXPORT CZeDrawGraphic : public CZeObject {
public:
  // Outline of (left, top, width, height) in colour (0xAARRGGBB) and style,
  // as CZeGraphics::DrawRectangle draws it. True on success; false for a
  // null or failed context. Callable from any thread that owns graphics.
  static bool DrawRect(CZeGraphics* graphics, int left, int top, int width, int height,
                       unsigned int argb, ZeLineStyle style);
  static bool DrawRect(CZeGraphics* graphics, const CZeRect& rect, unsigned int argb,
                       ZeLineStyle style);

  // Text of length UTF-16 units (a terminating NUL counted in length is
  // allowed and ends the text) in font, laid out in rect as
  // CZeGraphics::DrawString does. True on success.
  static bool DrawTextW(CZeGraphics* graphics, const CZeFont& font, const CZeRect& rect,
                        const ZeWChar* text, int length);
};

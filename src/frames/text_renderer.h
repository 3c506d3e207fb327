// Lays out and draws a block of text with FreeType onto a surface.
#pragma once

#include <duvizeziru/core/font.h>
#include <duvizeziru/core/geometry.h>
#include <duvizeziru/frames/bitmap.h>

// Draws up to length UTF-16 units of text (stopping at a NUL) into layout on
// bitmap: word-wrapped to the layout's width, '\n' starting a new line, each
// line centred, clipped to layout and to the surface, glyph coverage blended
// in font's colour. False when the font size is below 1 or no font loads.
bool ZeRenderText(CZeBitmap& bitmap, const CZeFont& font, const CZeRect& layout,
                  const ZeWChar* text, int length);

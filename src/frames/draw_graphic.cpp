/*
 * Forwards rectangle and text drawing to the CZeGraphics passed in and returns false when it is
 * null; the DrawRect that takes four integers goes through the CZeRect overload, so both share one
 * null check.
 */
#include <duvizeziru/frames/draw_graphic.h>

bool CZeDrawGraphic::DrawRect(CZeGraphics* graphics, int left, int top, int width, int height,
                              unsigned int argb, ZeLineStyle style) {
  return DrawRect(graphics, CZeRect(left, top, width, height), argb, style);
}

bool CZeDrawGraphic::DrawRect(CZeGraphics* graphics, const CZeRect& rect, unsigned int argb,
                              ZeLineStyle style) {
  return graphics && graphics->DrawRectangle(rect, argb, style);
}

bool CZeDrawGraphic::DrawTextW(CZeGraphics* graphics, const CZeFont& font, const CZeRect& rect,
                               const ZeWChar* text, int length) {
  return graphics && graphics->DrawString(text, length, font, rect);
}

#include <duvizeziru/frames/graphics.h>

#include <algorithm>

#include "frames/text_renderer.h"

namespace {

// On/off run lengths of each style; a style of one run is solid.
struct ZeDashPattern {
  int runs[6];
  int count;
};

const ZeDashPattern kDashPatterns[] = {
    {{1}, 1},
    {{3, 1}, 2},
    {{1, 1}, 2},
    {{3, 1, 1, 1}, 4},
    {{3, 1, 1, 1, 1, 1}, 6},
};

// Whether the pen is down at position p along the outline.
bool penDown(const ZeDashPattern& pattern, long long p) {
  if (pattern.count == 1) return true;
  int period = 0;
  for (int i = 0; i < pattern.count; ++i) period += pattern.runs[i];
  long long phase = p % period;
  for (int i = 0; i < pattern.count; ++i) {
    if (phase < pattern.runs[i]) return i % 2 == 0;
    phase -= pattern.runs[i];
  }
  return false;
}

// One straight run of the outline: the pixels (x0 + k dx, y0 + k dy) for k
// in 0..count-1 lie at outline positions p0 + k. Only the part inside the
// surface is visited, so a huge rectangle costs no more than the surface.
struct ZeOutlineRun {
  long long x0, y0, count, p0;
  int dx, dy;
};

void drawRun(CZeBitmap& bitmap, const ZeDashPattern& pattern, const ZeOutlineRun& run,
             uint32_t argb) {
  long long first = 0, last = run.count - 1;
  auto clipAxis = [&](long long start, int step, long long size) {
    if (step == 0) {
      if (start < 0 || start >= size) last = -1;
      return;
    }
    // start + k * step must lie in 0..size-1
    long long lowK = step > 0 ? -start : start - (size - 1);
    long long highK = step > 0 ? size - 1 - start : start;
    first = std::max(first, lowK);
    last = std::min(last, highK);
  };
  clipAxis(run.x0, run.dx, bitmap.GetWidth());
  clipAxis(run.y0, run.dy, bitmap.GetHeight());
  for (long long k = first; k <= last; ++k) {
    if (!penDown(pattern, run.p0 + k)) continue;
    bitmap.BlendPixel(static_cast<int>(run.x0 + k * run.dx), static_cast<int>(run.y0 + k * run.dy),
                      argb, 255);
  }
}

}  // namespace

bool CZeGraphics::DrawRectangle(const CZeRect& rect, uint32_t argb, ZeLineStyle style) {
  if (!IsValid() || rect.width < 0 || rect.height < 0) return false;
  if (style < ZE_LINE_STYLE_SOLID || style > ZE_LINE_STYLE_DASH_DOT_DOT) return false;
  const ZeDashPattern& pattern = kDashPatterns[style];
  long long left = rect.left, top = rect.top, w = rect.width, h = rect.height;
  // Clockwise from the top-left corner, each pixel of the outline once, so
  // that the pattern runs on around the corners and alpha is applied once.
  ZeOutlineRun runs[4] = {
      {left, top, w + 1, 0, 1, 0},                                    // top
      {left + w, top + 1, h, w + 1, 0, 1},                            // right
      {left + w - 1, top + h, h > 0 ? w : 0, w + h + 1, -1, 0},       // bottom
      {left, top + h - 1, w > 0 ? h - 1 : 0, 2 * w + h + 1, 0, -1},  // left
  };
  for (const ZeOutlineRun& run : runs) drawRun(*m_bitmap, pattern, run, argb);
  return true;
}

bool CZeGraphics::DrawString(const ZeWChar* text, int length, const CZeFont& font,
                             const CZeRect& layout) {
  if (!IsValid() || !text || length < 0) return false;
  return ZeRenderText(*m_bitmap, font, layout, text, length);
}

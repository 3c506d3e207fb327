#include <duvizeziru/frames/graphics.h>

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

// Walks a pattern one pixel at a time and says whether the pen is down.
class ZePenWalker {
public:
  explicit ZePenWalker(const ZeDashPattern& pattern) : m_pattern(pattern) {}
  bool Next() {
    if (m_pattern.count == 1) return true;
    bool down = (m_run % 2) == 0;
    if (++m_step >= m_pattern.runs[m_run]) {
      m_step = 0;
      m_run = (m_run + 1) % m_pattern.count;
    }
    return down;
  }

private:
  const ZeDashPattern& m_pattern;
  int m_run = 0;
  int m_step = 0;
};

void plot(CZeBitmap& bitmap, ZePenWalker& pen, long long x, long long y, uint32_t argb) {
  bool down = pen.Next();
  if (!down || x < 0 || y < 0 || x >= bitmap.GetWidth() || y >= bitmap.GetHeight()) return;
  bitmap.BlendPixel(static_cast<int>(x), static_cast<int>(y), argb, 255);
}

}  // namespace

bool CZeGraphics::DrawRectangle(const CZeRect& rect, uint32_t argb, ZeLineStyle style) {
  if (!IsValid() || rect.width < 0 || rect.height < 0) return false;
  if (style < ZE_LINE_STYLE_SOLID || style > ZE_LINE_STYLE_DASH_DOT_DOT) return false;
  ZePenWalker pen(kDashPatterns[style]);
  long long left = rect.left, top = rect.top;
  long long right = left + rect.width, bottom = top + rect.height;
  // Clockwise from the top-left corner, each pixel of the outline once, so
  // that the pattern runs on around the corners and alpha is applied once.
  for (long long x = left; x <= right; ++x) plot(*m_bitmap, pen, x, top, argb);
  for (long long y = top + 1; y <= bottom; ++y) plot(*m_bitmap, pen, right, y, argb);
  if (bottom > top)
    for (long long x = right - 1; x >= left; --x) plot(*m_bitmap, pen, x, bottom, argb);
  if (right > left)
    for (long long y = bottom - 1; y > top; --y) plot(*m_bitmap, pen, left, y, argb);
  return true;
}

bool CZeGraphics::DrawString(const ZeWChar* text, int length, const CZeFont& font,
                             const CZeRect& layout) {
  if (!IsValid() || !text || length < 0) return false;
  return ZeRenderText(*m_bitmap, font, layout, text, length);
}

// Drawing on a video frame in place, and exporting it as an image.
#include <duvizeziru/frames/video_frame.h>

#include <math.h>

#include <new>

#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/draw_graphic.h>
#include <duvizeziru/frames/image_export.h>

namespace {

const unsigned int kDefaultTextColour = 0xFFFFFF00u;  // opaque yellow
const int kDefaultTextSize = 20;

// The surface layout laid over a frame's buffer. FFmpeg's BGR565LE and
// BGR555LE words hold blue in their top bits, hence the blue-high order.
struct ZeDrawingLayout {
  ZeBitmapFormat format;
  ZeBitmapChannelOrder order;
};

// ZE_BITMAP_FORMAT_NONE tells callers that no surface can lie over this format and that the frame
// must be converted first.
ZeDrawingLayout drawingLayoutOf(ZePixFormat format) {
  switch (format) {
    case ZE_PIX_FMT_BGR24:
      return {ZE_BITMAP_FORMAT_24BPP_RGB, ZE_BITMAP_RED_HIGH};
    case ZE_PIX_FMT_BGRA:
      return {ZE_BITMAP_FORMAT_32BPP_ARGB, ZE_BITMAP_RED_HIGH};
    case ZE_PIX_FMT_BGR565LE:
      return {ZE_BITMAP_FORMAT_16BPP_RGB565, ZE_BITMAP_BLUE_HIGH};
    case ZE_PIX_FMT_BGR555LE:
      return {ZE_BITMAP_FORMAT_16BPP_RGB555, ZE_BITMAP_BLUE_HIGH};
    default:
      return {ZE_BITMAP_FORMAT_NONE, ZE_BITMAP_RED_HIGH};
  }
}

bool hasSquarePixels(const CZeVideoFrame& frame) {
  return fabs(frame.GetSampleRatio() - 1.0) <= 0.000001;
}

// Converts frame, when needed, to a layout a surface understands and to
// square pixels: its own format if drawable, BGRA otherwise.
bool bringToDrawable(CZeVideoFrame& frame, bool formatDrawable) {
  if (formatDrawable && hasSquarePixels(frame)) return true;
  ZePixFormat target = formatDrawable ? frame.GetPixFormat() : ZE_PIX_FMT_BGRA;
  // Asking for the display width at the same height makes the conversion clear the ratio. A
  // 720x576 frame at 16/15 comes out as 768x576 with square pixels.
  return frame.SetFrameFormat(frame.GetDisplayWidth(), frame.GetFrameHeight(), target);
}

// A surface over the frame's current plane 0; invalid for an empty frame.
CZeBitmap* newSurfaceOver(CZeVideoFrame& frame) {
  // Size, stride and plane pointer are read together, after any conversion, because a conversion
  // swaps the frame's buffers. The caller owns the returned object.
  ZeDrawingLayout layout = drawingLayoutOf(frame.GetPixFormat());
  return new CZeBitmap(frame.GetFrameWidth(), frame.GetFrameHeight(), frame.GetStrideSize(0),
                       layout.format, frame.GetPanelData(0), layout.order);
}

bool savePng(CZeBitmap* bitmap, const ZeWChar* path) {
  ZeGUID clsid;
  // A negative result means that no PNG encoder was found.
  if (ZeGetEncoderClsid(u"image/png", &clsid) < 0) return false;
  return ZeSaveBitmap(bitmap, path, &clsid);
}

}  // namespace

// Hands out a context for drawing straight into the frame's picture. The caller gives it back
// through ReleaseGraphicContextRef, while the surface beneath it stays with the frame. Any
// conversion made here is lasting: the frame keeps its new format and width after the drawing.
CZeGraphics* CZeVideoFrame::GetGraphicContextRef() {
  // Dropped first, since it lies over a buffer that the conversion below may swap away.
  m_drawingBitmap.reset();
  bool drawable = drawingLayoutOf(m_format).format != ZE_BITMAP_FORMAT_NONE;
  if (!bringToDrawable(*this, drawable)) return nullptr;
  {
    CZeAutoLock lock(m_lock);
    // The buffer may be shared with other frames through SharePicture, and drawing into it would
    // change their pictures too. This must precede the surface, as the picture can move to another
    // buffer here.
    if (!ownCurrentPicture()) return nullptr;
  }
  try {
    m_drawingBitmap.reset(newSurfaceOver(*this));
    return new CZeGraphics(m_drawingBitmap.get());
  } catch (const std::bad_alloc&) {
    // Reached with a surface already stored when only the context failed to allocate, so it is
    // removed again.
    m_drawingBitmap.reset();
    return nullptr;
  }
}

// Ends what GetGraphicContextRef began. A null context is accepted and just drops the surface.
void CZeVideoFrame::ReleaseGraphicContextRef(CZeGraphics* graphics) {
  m_drawingBitmap.reset();
  delete graphics;
}

bool CZeVideoFrame::DrawFrame(int left, int top, int width, int height, unsigned int argb,
                              ZeLineStyle style) {
  return DrawFrame(CZeRect(left, top, width, height), argb, style);
}

// The rectangle applies to the converted picture: in a 720x576 frame at ratio 16/15, x runs up to
// 768.
bool CZeVideoFrame::DrawFrame(CZeRect rect, unsigned int argb, ZeLineStyle style) {
  CZeGraphics* graphics = GetGraphicContextRef();
  if (!graphics) {
    LogMessage(ZE_LOG_ERROR, "Failed to Create Graphics Context.");
    return false;
  }
  bool drawn = CZeDrawGraphic::DrawRect(graphics, rect, argb, style);
  ReleaseGraphicContextRef(graphics);
  return drawn;
}

// The text must end with a NUL, as its length is measured here.
bool CZeVideoFrame::DrawTextW(const ZeWChar* text, CZeFont font, CZeRect rect) {
  CZeGraphics* graphics = GetGraphicContextRef();
  if (!graphics) {
    LogMessage(ZE_LOG_ERROR, "Failed to create Graphics Context(video frame draw text).");
    return false;
  }
  bool drawn = CZeDrawGraphic::DrawTextW(graphics, font, rect, text,
                                         static_cast<int>(ZeWStrLen(text)));
  ReleaseGraphicContextRef(graphics);
  return drawn;
}

bool CZeVideoFrame::DrawTextW(const ZeWChar* text) {
  CZeFont font;
  font.SetSize(kDefaultTextSize);
  font.SetColor(kDefaultTextColour);
  return DrawTextW(text, font, CZeRect(0, 0, m_width, m_height));
}

// Works on a copy, so this frame keeps its format, size and ratio. The returned surface lies over
// the copy's pixels and must not be used after the next call or after this frame is destroyed.
CZeBitmap* CZeVideoFrame::ConvertToBitmap() {
  try {
    // The copy is kept between calls so that its buffers can be used again.
    if (!m_bitmapCopy) m_bitmapCopy.reset(new CZeVideoFrame());
    *m_bitmapCopy = *this;
    bool drawable = drawingLayoutOf(m_format).format != ZE_BITMAP_FORMAT_NONE;
    if (!bringToDrawable(*m_bitmapCopy, drawable)) return nullptr;
    return newSurfaceOver(*m_bitmapCopy);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Deletes the surface object; the frame copy behind it stays for the next export.
void CZeVideoFrame::DeallocBitmap(CZeBitmap* bitmap) { delete bitmap; }

// Writes PNG whatever extension the path has, and returns false for a null bitmap.
bool CZeVideoFrame::SaveBitmap(CZeBitmap* bitmap, const ZeWChar* path) {
  return bitmap && savePng(bitmap, path);
}

bool CZeVideoFrame::SaveAsImage(const ZeWChar* path) {
  CZeBitmap* bitmap = ConvertToBitmap();
  if (!bitmap) return false;
  bool saved = savePng(bitmap, path);
  DeallocBitmap(bitmap);
  return saved;
}

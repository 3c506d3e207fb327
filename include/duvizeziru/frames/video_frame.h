// One video picture with its pixel format, stored size, pixel aspect and
// timestamp, pooled by the video frame queue. Every change of format or size
// is built in a second picture the frame owns (the work picture) and then the
// two change places, so nothing is copied back and the old pixels become the
// next work buffer. Picture buffers are reference counted: a frame can share
// its picture with another frame or an encoder instead of copying it, and a
// frame that changes a shared picture first takes a buffer of its own.
//
// Threads: a frame is used by one thread at a time as it passes through its
// queue. The frame lock guards only the exchange of the two pictures; the
// getters do not take it.
#pragma once

#include <stdint.h>

#include <memory>

#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/core/geometry.h>
#include <duvizeziru/core/pix_format.h>
#include <duvizeziru/frames/graphics.h>
#include <duvizeziru/frames/picture.h>
#include <duvizeziru/queue/critical_queue.h>

struct AVFrame;
struct AVBufferRef;
class CZePicturePool;
class CZeResizeContext;

// Stored frame sizes lie in this range in each direction.
#define ZE_MIN_FRAME_SIZE 8
#define ZE_MAX_FRAME_SIZE 2048

class ZE_EXPORT CZeVideoFrame : public CZeSemaObject {
public:
  // Empty frame: no buffer, 0 x 0, BGRA, timestamp 0, square pixels.
  CZeVideoFrame();
  // The same, pooled by owner (the video frame queue's CreateObject).
  explicit CZeVideoFrame(CZeCriticalQueue* owner);
  // Allocates a zeroed picture for the size and format; on a refused size or
  // format the values are stored but the frame has no buffer (and logs why).
  CZeVideoFrame(int width, int height, ZePixFormat format);
  // Deep copy, as assignment.
  CZeVideoFrame(const CZeVideoFrame& other);
  ~CZeVideoFrame() override;

  // Copies the pooled-object fields (read side and owner), size, format,
  // timestamp and sample ratio, then, under this frame's lock, lays out this
  // frame's picture for them and copies the pixels (the smaller of the two
  // buffer sizes). The other frame's lock is not taken.
  virtual const CZeVideoFrame& operator=(const CZeVideoFrame& other);
  // Same size, format and timestamp; pixels and pixel aspect are not compared.
  virtual bool operator==(const CZeVideoFrame& other) const;
  // Takes other's size, format, timestamp and sample ratio and shares its
  // picture instead of copying it (the pooled-object fields stay). Either
  // frame's next change of its picture (decoding into it, a conversion,
  // drawing, blending, GetAVPicture) first gives that frame a buffer of its
  // own, so the other keeps its pixels; plane pointers from GetPanelData of a
  // shared picture are for reading only. Like assignment, it takes this
  // frame's lock, not other's. False
  // (this frame unchanged) when memory runs out.
  bool SharePicture(const CZeVideoFrame& other);
  // The reference-counted buffer the current picture lies in, null before
  // the first; whoever keeps it takes a reference of its own.
  AVBufferRef* GetPictureBuffer() const { return m_current.buffer; }
  // True while another frame (or an encoder) also refers to the picture.
  bool IsPictureShared() const { return m_current.IsShared(); }

  int64_t GetTimestamp() const { return m_timestamp; }
  void SetTimestamp(int64_t timestamp) { m_timestamp = timestamp; }

  int GetFrameWidth() const { return m_width; }
  int GetFrameHeight() const { return m_height; }
  // Width the picture shows at: width x numerator / denominator, or the width
  // when the pixels are square.
  int GetDisplayWidth() const;
  int GetDisplayHeight() const { return m_height; }
  ZePixFormat GetPixFormat() const { return m_format; }
  // Bytes of the current picture's buffer (FFmpeg's picture size at the last
  // allocation), 0 before the first.
  int GetDataSize() const { return m_current.size; }

  // The current picture, writable; owned by the frame, valid until its next
  // conversion. A shared picture is first copied into a buffer of the
  // frame's own (when memory runs out the shared one is returned, and logged).
  ZePicture* GetAVPicture();
  unsigned char* const* GetPictureData() const { return m_current.picture.data; }
  const int* GetPictureLinesize() const { return m_current.picture.linesize; }
  // Plane 0..3 of the current picture; null for any other plane.
  unsigned char* GetPanelData(int plane) const;
  // Line size of plane 0..3; logs "Error panel Index: %d" and gives 0 otherwise.
  int GetStrideSize(int plane) const;

  // Pixel aspect as stored by the decoder: denominator first. Either 0 means
  // square pixels.
  void SetSampleRatio(int denominator, int numerator);
  // numerator / denominator, 1.0 for square pixels.
  double GetSampleRatio() const;
  int ConvertToSampleSize(int width) const;

  // Width and height both within 8..2048.
  bool IsvalidFrame() const;
  // Planar YUV 4:2:0, 4:2:2, 4:4:4, 4:1:1 or grey, width and height multiples of 4.
  bool CanDeinterlaced() const;

  // Conversions through the scaler (bicubic). All return false, leaving the
  // picture, size and format as they were, when refused or when they fail;
  // each logs its reason. A conversion keeps the display aspect: the sample
  // ratio is recomputed before the conversion (and stays so on failure).
  bool SetFrameWidth(int width);
  bool SetFrameHeight(int height);
  // Converts even to the same size when the pixels are not square.
  bool SetFrameSize(int width, int height);
  bool StretchToSize(const int& width, const int& height) { return SetFrameSize(width, height); }
  bool StretchToSize(const CZeSize& size) { return SetFrameSize(size.width, size.height); }
  // Size and format in one conversion; format must be 0..66.
  bool SetFrameFormat(int width, int height, ZePixFormat format);
  // SetFrameFormat, then square pixels whatever the result.
  bool SetDisplayFormat(int width, int height, ZePixFormat format);
  // A width x height picture in format made by one scaler call: the current
  // picture is scaled into area and the rest is black. area must lie inside
  // the new picture. Square pixels afterwards; false, with nothing changed,
  // when refused or when the conversion fails.
  bool FitIntoArea(int width, int height, ZePixFormat format, const CZeRect& area);
  bool SetPixFormat(ZePixFormat format);

  // Cuts the rectangle out of the picture as displayed. A frame with
  // non-square pixels or a non-packed format is first converted to square
  // pixels and packed (BGRA unless already packed); that conversion stays
  // when the crop itself then fails. The result has square pixels.
  bool CropFrame(int left, int top, int width, int height);
  bool CropFrame(CZeRect rect) { return CropFrame(rect.left, rect.top, rect.width, rect.height); }

  // Centres the picture on a width x height black background (luma 0,
  // chroma 128; zero bytes for other formats), cutting it to its centre where
  // it is larger. A frame with non-square pixels is brought to square pixels
  // first. True without change when the picture already shows at that size.
  bool ExtensionSize(const int& width, const int& height);
  bool ExtensionSize(const CZeSize& size) { return ExtensionSize(size.width, size.height); }

  // Scaler work done on this frame: conversions run and scalers built (a
  // frame keeps its last scaler while the geometry stays). For diagnostics.
  int GetScaleCount() const { return m_scaleCount; }
  int GetScalerBuildCount() const { return m_scalerBuildCount; }

  // Rebuilds the second field from the first (see CanDeinterlaced); false
  // without a message when the frame cannot be deinterlaced.
  bool Deinterlace();

  // The decoder's entry: lays out the current picture for (width, height,
  // format), copies source's planes into it and takes the sample ratio. A
  // frame that keeps receiving one size and format keeps its buffers. On
  // failure the frame is unchanged. source stays the caller's.
  bool CopyFromAVFrame(AVFrame* source, int width, int height, int ratioDenominator,
                       int ratioNumerator, ZePixFormat format);

private:
  // A picture record and a reference to the buffer its planes lie in.
  struct FramePicture {
    FramePicture() = default;
    FramePicture(const FramePicture&) = delete;
    FramePicture& operator=(const FramePicture&) = delete;
    ~FramePicture();
    // Keeps the buffer when it is large enough and held by nobody else,
    // otherwise takes one from pool (contents not kept). On failure nothing
    // changes. A frame converted back and forth between sizes (decode size,
    // encoder size) thus settles on its largest buffers.
    bool Reserve(int bytes, CZePicturePool& pool);
    // Refers to other's buffer and picture; false when memory runs out.
    bool ShareFrom(const FramePicture& other);
    bool IsShared() const;
    void Release();
    void SwapWith(FramePicture& other);

    ZePicture picture = {};
    AVBufferRef* buffer = nullptr;
    int size = 0;      // bytes of the picture laid out in buffer
    int capacity = 0;  // bytes buffer holds
  };

  // Size, format, timestamp and sample ratio of other.
  void takeDescriptionOf(const CZeVideoFrame& other);
  // Gives the current picture a buffer of the frame's own when it shares
  // one; false when memory runs out. Caller holds the lock.
  bool ownCurrentPicture();

  // Lays target out for (width, height, format), keeping its buffer when the
  // needed size is the same. No lock; callers hold the frame lock.
  bool reallocFrame(FramePicture& target, int width, int height, ZePixFormat format);
  // Lays the current picture out, first taking the work buffer when it
  // already has the needed size (a frame alternating between decoding and
  // one conversion then never reallocates). Caller holds the lock.
  bool reallocCurrent(int width, int height, ZePixFormat format);
  bool resizeFrame(int width, int height, ZePixFormat format);
  void keepDisplayAspect(int width, int height);
  // A scaler from the current geometry; reuses the last one when it matches.
  CZeResizeContext* scalerTo(int width, int height, ZePixFormat format);
  // Exchanges current and work and takes the new size.
  void takeWorkPicture(int width, int height);
  bool bringToSquarePixels();
  // Black over the whole of target (luma 0, chroma 128; zero bytes for
  // formats other than YUV).
  static void paintBlack(FramePicture& target, int height, ZePixFormat format);
  // Scales the current picture into destination, which lies in the work
  // buffer, counting the work.
  bool scaleInto(ZePicture& destination, int width, int height, ZePixFormat format);
  void clearSampleRatio() { m_ratioDenominator = m_ratioNumerator = 0; }

  // Where the frame's buffers come from: the queue's pool for the frames of a
  // video frame queue, one of the frame's own otherwise (made on first use).
  CZePicturePool& picturePool();
  std::shared_ptr<CZePicturePool> m_pool;
  FramePicture m_current;
  FramePicture m_work;
  ZePixFormat m_format = ZE_PIX_FMT_BGRA;
  CZeCriticalSection m_lock;
  int64_t m_timestamp = 0;
  int m_width = 0;
  int m_height = 0;
  int m_ratioDenominator = 0;
  int m_ratioNumerator = 0;
  // The last scaler, kept for the next conversion of the same geometry.
  std::unique_ptr<CZeResizeContext> m_scaler;
  int m_scaleCount = 0;
  int m_scalerBuildCount = 0;

  // ---- Drawing and image export (defined in video_frame_drawing.cpp) ----
  // A frame is drawn on in place through a surface over its own buffer in
  // BGR24, BGRA, BGR565LE or BGR555LE with square pixels; a frame in any
  // other format (or with non-square pixels) is first converted, and stays
  // converted: to BGRA, or its own format at its display width. Export works
  // on a copy, so the frame itself never changes. Same thread rules as the
  // rest of the frame; a graphics context must be released before the frame
  // is converted again or destroyed.
public:
  // A context drawing into the frame's current buffer, to be given back with
  // ReleaseGraphicContextRef; null when the needed conversion fails or memory
  // runs out. On an empty frame the context is returned but drawing fails.
  // Each call replaces the surface under the context handed out before, so
  // only the latest context may draw.
  CZeGraphics* GetGraphicContextRef();
  // Destroys the frame's drawing surface and graphics (when not null).
  void ReleaseGraphicContextRef(CZeGraphics* graphics);
  // An outline through CZeDrawGraphic::DrawRect. Without a context logs
  // "Failed to Create Graphics Context." and gives false.
  bool DrawFrame(int left, int top, int width, int height, unsigned int argb, ZeLineStyle style);
  bool DrawFrame(CZeRect rect, unsigned int argb, ZeLineStyle style);
  // Text through CZeDrawGraphic::DrawTextW. Without a context logs "Failed to
  // create Graphics Context(video frame draw text)." and gives false.
  bool DrawTextW(const ZeWChar* text, CZeFont font, CZeRect rect);
  // The same in size 20, opaque yellow, over the frame's stored size.
  bool DrawTextW(const ZeWChar* text);
  // A surface of the frame as it shows, over the frame's export copy (which
  // the next ConvertToBitmap, ConvertToImageRef or SaveAsImage overwrites).
  // The caller owns the returned object and frees it with DeallocBitmap;
  // null when the conversion fails or memory runs out.
  CZeBitmap* ConvertToBitmap();
  CZeBitmap* ConvertToImageRef() { return ConvertToBitmap(); }
  // Frees a surface from ConvertToBitmap; null is ignored.
  static void DeallocBitmap(CZeBitmap* bitmap);
  // Writes bitmap as a PNG file at path; false for a null bitmap or when
  // the file cannot be written. The bitmap stays the caller's.
  static bool SaveBitmap(CZeBitmap* bitmap, const ZeWChar* path);
  // The frame as it shows, as a PNG file at path.
  bool SaveAsImage(const ZeWChar* path);

private:
  // The copy export surfaces lie over, made by the first ConvertToBitmap.
  std::unique_ptr<CZeVideoFrame> m_bitmapCopy;
  // The surface under the graphics context last handed out.
  std::unique_ptr<CZeBitmap> m_drawingBitmap;
  // ---- end of drawing and image export ----
};

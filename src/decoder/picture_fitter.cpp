/*
 * Converts pictures that are too large, have no library pixel format number or cannot be turned in
 * their format, doing size and format in one libswscale pass. NeedsFitting is the test,
 * FittedGeometry works out the target without touching pixels, and Fit scales into m_output. The
 * turn only influences the choice of format; no rotation happens here. The scaler and the output
 * are kept between calls, so a returned frame still belongs to the fitter and the next Fit may
 * overwrite it.
 */
#include "decoder/picture_fitter.h"

#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <duvizeziru/frames/video_frame.h>

#include "core/legacy_ids.h"
#include "frames/picture_rotation.h"
#include "frames/reused_picture.h"

namespace {

bool isOversize(int width, int height) {
  return width > ZE_MAX_FRAME_SIZE || height > ZE_MAX_FRAME_SIZE;
}

bool hasLibraryNumber(AVPixelFormat format) {
  return ZeFromAVPixelFormat(format) != ZE_PIX_FMT_NONE;
}

AVPixelFormat libraryFormatFor(AVPixelFormat format, bool keepDepth) {
  if (hasLibraryNumber(format)) return format;
  const ZePixFormat deep = keepDepth ? ZeDeepPixFormatFor(format) : ZE_PIX_FMT_NONE;
  if (deep != ZE_PIX_FMT_NONE) return ZeToAVPixelFormat(deep);
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  if (!d) return AV_PIX_FMT_YUV420P;
  if (d->flags & AV_PIX_FMT_FLAG_RGB) return AV_PIX_FMT_BGRA;
  // One component is gray and two are gray with alpha; the alpha is lost.
  if (d->nb_components <= 2) return AV_PIX_FMT_GRAY8;
  // The shifts tell how far chroma is reduced: 0 and 0 is 4:4:4, 1 and 0 is 4:2:2. Anything else,
  // such as 4:1:1 with 2 and 0, falls to 4:2:0.
  if (d->log2_chroma_w == 0 && d->log2_chroma_h == 0) return AV_PIX_FMT_YUV444P;
  if (d->log2_chroma_w == 1 && d->log2_chroma_h == 0) return AV_PIX_FMT_YUV422P;
  return AV_PIX_FMT_YUV420P;
}

bool needsTurnableFormat(AVPixelFormat format, int turn) {
  return turn != 0 && !CZePictureRotator::CanRotate(format, turn);
}

AVPixelFormat turnableFormatFor(AVPixelFormat format, int turn) {
  if (!needsTurnableFormat(format, turn)) return format;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  // A palette format has a single component holding colour indices, so the gray test below would
  // mistake it for a gray picture.
  if (!d || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))) return AV_PIX_FMT_BGRA;
  if (d->nb_components <= 2) return AV_PIX_FMT_GRAY8;
  // Chroma at full size in both directions keeps its layout in a quarter turn, whereas 4:2:2 would
  // have its halving move from width to height.
  return AV_PIX_FMT_YUV444P;
}

}  // namespace

bool CZePictureFitter::NeedsFitting(int width, int height, AVPixelFormat format, int turn) {
  return isOversize(width, height) || !hasLibraryNumber(format) ||
         needsTurnableFormat(format, turn);
}

void CZePictureFitter::FittedGeometry(int width, int height, AVPixelFormat format, int turn,
                                      int* fittedWidth, int* fittedHeight,
                                      AVPixelFormat* fittedFormat, bool keepDepth) {
  *fittedFormat = turnableFormatFor(libraryFormatFor(format, keepDepth), turn);
  *fittedWidth = width;
  *fittedHeight = height;
  // The format may have changed even when the size stays.
  if (!isOversize(width, height)) return;
  long long longest = std::max(width, height);
  // Multiplied before dividing, in 64 bits, to keep precision: with a limit of 2048, 5000x3001
  // gives 2048x1229, and the even mask makes it 2048x1228.
  long long w = static_cast<long long>(width) * ZE_MAX_FRAME_SIZE / longest;
  long long h = static_cast<long long>(height) * ZE_MAX_FRAME_SIZE / longest;
  *fittedWidth = std::max<int>(ZE_MIN_FRAME_SIZE, static_cast<int>(w & ~1LL));
  *fittedHeight = std::max<int>(ZE_MIN_FRAME_SIZE, static_cast<int>(h & ~1LL));
}

AVFrame* CZePictureFitter::Fit(const AVFrame* source, int width, int height,
                               AVPixelFormat format, int turn, bool keepDepth) {
  int w, h;
  AVPixelFormat f;
  FittedGeometry(width, height, format, turn, &w, &h, &f, keepDepth);
  // The cached scaler is handed over and comes back reused, or freed and
  // replaced (null when no scaler can be made).
  m_scaler.reset(sws_getCachedContext(m_scaler.release(), width, height, format, w, h, f,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!m_scaler) return nullptr;
  if (!ZeReusePicture(m_output, w, h, f)) return nullptr;
  // sws_scale answers the number of rows written; anything but h counts as failure.
  if (sws_scale(m_scaler.get(), source->data, source->linesize, 0, height, m_output->data,
                m_output->linesize) != h)
    return nullptr;
  return m_output.get();
}

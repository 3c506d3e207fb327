/*
 * Releases a picture that does not match before allocating another, so failure leaves it empty.
 */
#include "frames/reused_picture.h"

#include <utility>

bool ZeReusePicture(ZeFramePtr& picture, int width, int height, AVPixelFormat format) {
  const AVFrame* p = picture.get();
  if (p && p->width == width && p->height == height && p->format == format) return true;
  picture.reset();
  ZeFramePtr fresh(av_frame_alloc());
  if (!fresh) return false;
  // av_frame_get_buffer sizes the planes from these fields.
  fresh->width = width;
  fresh->height = height;
  fresh->format = format;
  if (av_frame_get_buffer(fresh.get(), 0) < 0) return false;
  picture = std::move(fresh);
  return true;
}

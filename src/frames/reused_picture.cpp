#include "frames/reused_picture.h"

bool ZeReusePicture(AVFrame** picture, int width, int height, AVPixelFormat format) {
  AVFrame* p = *picture;
  if (p && p->width == width && p->height == height && p->format == format) return true;
  av_frame_free(picture);
  p = av_frame_alloc();
  if (!p) return false;
  p->width = width;
  p->height = height;
  p->format = format;
  if (av_frame_get_buffer(p, 0) < 0) {
    av_frame_free(&p);
    return false;
  }
  *picture = p;
  return true;
}

// The picture shown at a time, for previews: the same search the converter's
// snapshot makes, giving the host a frame of its own.
#include <memory>
#include <new>

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/decoder/decoder_interface.h>
#include <duvizeziru/frames/video_frame.h>

#include "api/thread_texts.h"

namespace {

// The picture shown at `at` into out. A seek lands on the key frame at or
// before a time, and decoding goes forward from there; a file without an
// index lands at the time and its pictures start at the next key frame, so
// then it seeks further back. Past the end, the last picture.
bool FindPictureAt(IZeDecoderInterface& d, int64_t at, CZeVideoFrame& out) {
  int64_t half = d.GetVideoFrameDuration() / 2;
  for (int64_t back = 0;; back = back == 0 ? ZE_TIME_UNITS_PER_SECOND : back * 4) {
    int64_t target = at > back ? at - back : 0;
    // Frames after a refused seek are wherever decoding was: no answer.
    if (!d.SeekMediaFile(target)) return false;
    // Started after the first seek, nothing decoded from the start of the
    // file is in flight while it moves.
    d.StartDecoder();
    bool any = false;
    while (CZeVideoFrame* f = d.GetNextVideoFrame()) {
      bool late = f->GetTimestamp() > at + half;
      if (!any && late && target > 0) {  // landed after the time: seek further back
        f->SignalSemaSucceed();
        break;
      }
      // Frames are lent one at a time: keep a copy of each candidate so
      // that the next one can come.
      out = *f;
      any = true;
      f->SignalSemaSucceed();
      if (out.GetTimestamp() + half >= at) return true;
    }
    if (any) return true;
    if (target == 0) return false;
  }
}

// A copy takes the queue its source came from; the host's frame belongs to
// no queue, so giving it back (by mistake) must not release a slot.
void DetachFromQueue(CZeVideoFrame& frame) {
  const CZeVideoFrame unqueued;
  static_cast<CZeSemaObject&>(frame) = static_cast<const CZeSemaObject&>(unqueued);
}

}  // namespace

CZeVideoFrame* ZeGetPictureAt(int64_t t, IZeDecoderInterface* d) {
  ZeClearLastError();
  if (!d) {
    ZeSetLastError("no decoder");
    return nullptr;
  }
  if (!d->VideoStreamValidate()) {
    ZeSetLastError("the file has no video");
    return nullptr;
  }
  std::unique_ptr<CZeVideoFrame> picture(new (std::nothrow) CZeVideoFrame());
  if (!picture) {
    ZeSetLastError("out of memory");
    return nullptr;
  }
  if (!FindPictureAt(*d, t > 0 ? t : 0, *picture)) {
    ZeSetLastError("no picture decodes at that time");
    return nullptr;
  }
  DetachFromQueue(*picture);
  return picture.release();
}

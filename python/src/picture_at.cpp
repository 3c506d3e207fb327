#include "picture_at.h"

#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/video_frame.h>

namespace {

enum class Landing { kFound, kTooLate, kNothing };

// Decodes forward from where a seek to target landed.
Landing decodeForwardTo(CZeDecoder& d, int64_t at, int64_t target, CZeVideoFrame& out) {
  const int64_t half = d.GetVideoFrameDuration() / 2;
  bool any = false;
  while (CZeVideoFrame* f = d.GetNextVideoFrame()) {
    const int64_t t = f->GetTimestamp();
    if (!any && target > 0 && t > at + half) {
      f->SignalSemaSucceed();
      return Landing::kTooLate;
    }
    // Frames are lent one at a time: keep a copy of each candidate.
    out = *f;
    any = true;
    f->SignalSemaSucceed();
    if (t + half >= at) return Landing::kFound;
  }
  return any ? Landing::kFound : Landing::kNothing;
}

}  // namespace

bool ZePyPictureAt(CZeDecoder& d, int64_t at, CZeVideoFrame& out) {
  int64_t back = 0;
  for (;;) {
    const int64_t target = at > back ? at - back : 0;
    // After a refused seek the frames are wherever decoding was.
    if (!d.SeekMediaFile(target)) return false;
    d.StartDecoder();
    switch (decodeForwardTo(d, at, target, out)) {
      case Landing::kFound: return true;
      case Landing::kNothing:
        if (target == 0) return false;
        break;
      case Landing::kTooLate: break;
    }
    back = back == 0 ? ZE_TIME_UNITS_PER_SECOND : back * 4;
  }
}

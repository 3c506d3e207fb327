// Flat frame facts for hosts without the classes: thin reads of the frame
// members, the picture copied out with FFmpeg's image layout rules.
#include <duvizeziru/api/frame_api.h>

#include <duvizeziru/core/time_units.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

#include "api/null_safe.h"
#include "core/legacy_ids.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Gives fallback for a null frame, else what read makes of it.
template <class TFrame, class TResult, class TRead>
TResult Read(TFrame* frame, TResult fallback, TRead read) {
  // The reader takes a reference because it runs only for a non-null frame, so the readers below
  // need no null check of their own.
  return ZeForwardOrDefault(frame, fallback, [&](TFrame* f) { return read(*f); });
}

AVPixelFormat FormatOf(const CZeVideoFrame& frame) { return ZeToAVPixelFormat(frame.GetPixFormat()); }

// Bytes of the picture with its planes packed and no row padding; 0 when
// the frame holds no picture FFmpeg can lay out.
int PackedSize(const CZeVideoFrame& frame) {
  // Both checks come before the sizing because FFmpeg works the size out from format and
  // dimensions alone and would give one for a frame that holds no pixels.
  if (!frame.IsvalidFrame() || !frame.GetPictureData()[0]) return 0;
  // The last argument is the row alignment; 1 means no padding. A 4x2 yuv420p picture takes 8 + 2
  // + 2 = 12 bytes. An error comes back negative and becomes 0 below.
  int size = av_image_get_buffer_size(FormatOf(frame), frame.GetFrameWidth(), frame.GetFrameHeight(), 1);
  return size > 0 ? size : 0;
}

// Bytes that one sample takes across all channels: 16 bits in stereo give 16 / 8 * 2 = 4.
int BytesPerSampleFrame(const CZeAudioFrame& frame) {
  return frame.GetBitsPerSampleFormat() / 8 * frame.GetChannel();
}

// Samples per channel: 4096 bytes of 16-bit stereo are 4096 / 4 = 1024. The test on bytes keeps a
// frame without format or channels from dividing by zero.
int SampleCount(const CZeAudioFrame& frame) {
  int bytes = BytesPerSampleFrame(frame);
  return bytes > 0 ? frame.GetDataSize() / bytes : 0;
}

}  // namespace

// Signals the frame and does not delete it. A picture from ZeGetPictureAt belongs to the host and
// is freed with ZeDestroyVideoFrame instead.
void ZeReturnVideoFrame(CZeVideoFrame* frame) {
  if (frame) frame->SignalSemaSucceed();
}

void ZeReturnAudioFrame(CZeAudioFrame* frame) {
  if (frame) frame->SignalSemaSucceed();
}

void ZeReturnSubtitleFrame(CZeSubtitleFrame* frame) {
  if (frame) frame->SignalSemaSucceed();
}

int64_t ZeGetVideoFrameTimestamp(CZeVideoFrame* f) {
  // The result type is deduced from the fallback, so a plain 0 here would cut the timestamp down
  // to int.
  return Read(f, int64_t(0), [](CZeVideoFrame& x) { return x.GetTimestamp(); });
}

int32_t ZeGetVideoFrameWidth(CZeVideoFrame* f) {
  return Read(f, 0, [](CZeVideoFrame& x) { return x.GetFrameWidth(); });
}

int32_t ZeGetVideoFrameHeight(CZeVideoFrame* f) {
  return Read(f, 0, [](CZeVideoFrame& x) { return x.GetFrameHeight(); });
}

ZePixFormat ZeGetVideoFramePixelFormat(CZeVideoFrame* f) {
  return Read(f, ZE_PIX_FMT_NONE, [](CZeVideoFrame& x) { return x.GetPixFormat(); });
}

int32_t ZeGetVideoFramePlaneCount(CZeVideoFrame* f) {
  return Read(f, 0, [](CZeVideoFrame& x) {
    // FFmpeg answers a format it doesn't know with a negative error code, which must not reach the
    // host as a count.
    int planes = av_pix_fmt_count_planes(FormatOf(x));
    return planes > 0 ? planes : 0;
  });
}

// The number of bytes ZeCopyVideoFramePixels needs, so a host asks here first and allocates that
// much.
int32_t ZeGetVideoFramePixelsSize(CZeVideoFrame* f) { return Read(f, 0, PackedSize); }

int32_t ZeCopyVideoFramePixels(uint8_t* buffer, int32_t capacity, CZeVideoFrame* f) {
  int size = f ? PackedSize(*f) : 0;
  // Nothing is copied unless the whole picture fits. A null frame has size 0, so this line also
  // guards the uses of f below.
  if (!buffer || size == 0 || capacity < size) return 0;
  // The alignment of 1 must stay the same as in PackedSize, or the capacity checked above would
  // not be the capacity needed.
  int written = av_image_copy_to_buffer(buffer, capacity, f->GetPictureData(), f->GetPictureLinesize(),
                                        FormatOf(*f), f->GetFrameWidth(), f->GetFrameHeight(), 1);
  return written > 0 ? written : 0;
}

// For frames the host owns, such as the one from ZeGetPictureAt. Null is accepted, as delete
// ignores it.
void ZeDestroyVideoFrame(CZeVideoFrame* frame) { delete frame; }

int64_t ZeGetAudioFrameTimestamp(CZeAudioFrame* f) {
  return Read(f, int64_t(0), [](CZeAudioFrame& x) { return x.GetTimestamp(); });
}

int64_t ZeGetAudioFrameDuration(CZeAudioFrame* f) {
  return Read(f, int64_t(0), [](CZeAudioFrame& x) {
    int rate = x.GetSampleRate();
    // The sample count is taken as that many steps of 1/rate second, so 48000 samples at 48000 Hz
    // last one second; a remainder is dropped.
    return ZeToTimeUnits(SampleCount(x), 1, rate, ZeRounding::TowardZero);
  });
}

int32_t ZeGetAudioFrameSampleRate(CZeAudioFrame* f) {
  return Read(f, 0, [](CZeAudioFrame& x) { return x.GetSampleRate(); });
}

int32_t ZeGetAudioFrameChannels(CZeAudioFrame* f) {
  return Read(f, 0, [](CZeAudioFrame& x) { return x.GetChannel(); });
}

ZeSampleFormat ZeGetAudioFrameSampleFormat(CZeAudioFrame* f) {
  return Read(f, ZE_SAMPLE_FMT_NONE, [](CZeAudioFrame& x) { return x.GetSampleFormat(); });
}

int32_t ZeGetAudioFrameSampleCount(CZeAudioFrame* f) { return Read(f, 0, SampleCount); }

const uint8_t* ZeGetAudioFrameData(CZeAudioFrame* f) {
  // The cast gives the fallback the type of the result; a bare nullptr would be deduced as its own
  // type. The pointer is handed on without copying the sound.
  return Read(f, static_cast<const uint8_t*>(nullptr),
              [](CZeAudioFrame& x) -> const uint8_t* { return x.GetDataPointer(); });
}

int32_t ZeGetAudioFrameDataSize(CZeAudioFrame* f) {
  return Read(f, 0, [](CZeAudioFrame& x) { return x.GetDataSize(); });
}

int64_t ZeGetSubtitleFrameStartTime(CZeSubtitleFrame* f) {
  return Read(f, int64_t(0), [](CZeSubtitleFrame& x) { return x.GetDisplayStartTime(); });
}

int64_t ZeGetSubtitleFrameEndTime(CZeSubtitleFrame* f) {
  return Read(f, int64_t(0), [](CZeSubtitleFrame& x) { return x.GetDisplayEndTime(); });
}

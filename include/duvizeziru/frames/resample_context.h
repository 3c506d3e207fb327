// The audio resampler as the host and the muxer see it: an untyped handle
// made, adjusted and destroyed by these functions and handed to
// CZeAudioFrame::Resample. A context keeps working state (delay, mix buffer,
// output that did not fit yet), so one context serves one stream on one
// thread at a time. Usable from C.
#pragma once

#include <duvizeziru/core/sample_format.h>

ZE_EXTERN_C_BEGIN

// FFmpeg's bytes per sample of the format times 8; 0 for a format with no size.
ZE_EXPORT int ZeGetBitsPerSampleFormat(ZeSampleFormat format);

// A new context converting the input rate, format and channels to the output
// ones; three to eight input channels are first down-mixed to stereo. The
// caller owns the handle (ZeFreeResampleContext). Null only when memory runs
// out; a conversion that cannot be done still gives a context, which logs
// why once here and then fails every run.
ZE_EXPORT void* ZeGetResampleContext(int inputRate, ZeSampleFormat inputFormat, int inputChannels,
                                     int outputRate, ZeSampleFormat outputFormat,
                                     int outputChannels);

// The given context when its six values are these; otherwise the given one is
// destroyed (when not null) and a new one is returned (null when memory runs
// out). The caller owns the result.
ZE_EXPORT void* ZeAdjustResampleContext(void* context, int inputRate, ZeSampleFormat inputFormat,
                                        int inputChannels, int outputRate,
                                        ZeSampleFormat outputFormat, int outputChannels);

// Destroys a context; null is ignored.
ZE_EXPORT void ZeFreeResampleContext(void* context);

ZE_EXTERN_C_END

// The flat resampler functions: the handle is a CZeResampleContext.
#include <duvizeziru/frames/resample_context.h>

#include <new>

#include "core/legacy_ids.h"
#include "frames/resample_context_imp.h"

// A 16-bit format gives 2 * 8 = 16. FFmpeg reports 0 bytes for a format it doesn't know, so the
// result is then 0.
int ZeGetBitsPerSampleFormat(ZeSampleFormat format) {
  return av_get_bytes_per_sample(ZeToAVSampleFormat(format)) * 8;
}

void* ZeGetResampleContext(int inputRate, ZeSampleFormat inputFormat, int inputChannels,
                           int outputRate, ZeSampleFormat outputFormat, int outputChannels) {
  // Turns a failed allocation into null, the only failure a C caller can be shown here.
  try {
    return new CZeResampleContext(inputRate, inputFormat, inputChannels, outputRate, outputFormat,
                                  outputChannels);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Takes over the old handle: the caller must go on with the returned one, which may be the same or
// a new one. A null context simply creates one.
void* ZeAdjustResampleContext(void* context, int inputRate, ZeSampleFormat inputFormat,
                              int inputChannels, int outputRate, ZeSampleFormat outputFormat,
                              int outputChannels) {
  auto* current = static_cast<CZeResampleContext*>(context);
  if (current && current->HasValues(inputRate, inputFormat, inputChannels, outputRate,
                                    outputFormat, outputChannels)) {
    return current;
  }
  // The old context goes before the new one is built, so a null result means that neither exists
  // any more.
  delete current;
  return ZeGetResampleContext(inputRate, inputFormat, inputChannels, outputRate, outputFormat,
                              outputChannels);
}

void ZeFreeResampleContext(void* context) { delete static_cast<CZeResampleContext*>(context); }

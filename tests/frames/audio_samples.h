// Moving interleaved samples in and out of audio frames, for the audio tests.
#pragma once

#include <string.h>

#include <vector>

#include <duvizeziru/frames/audio_frame.h>

template <class T>
void ZePutSamples(CZeAudioFrame& frame, const std::vector<T>& samples) {
  memcpy(frame.GetDataPointer(), samples.data(), samples.size() * sizeof(T));
  frame.SetDecodeDataSize(static_cast<int>(samples.size() * sizeof(T)));
}

template <class T>
std::vector<T> ZeGetSamples(CZeAudioFrame& frame) {
  std::vector<T> samples(static_cast<size_t>(frame.GetDataSize()) / sizeof(T));
  memcpy(samples.data(), frame.GetDataPointer(), samples.size() * sizeof(T));
  return samples;
}

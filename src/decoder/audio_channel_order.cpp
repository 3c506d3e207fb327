/*
 * Reorders and mixes decoded audio in two steps. First a layout is turned into a mix, which lists
 * for each output channel the decoded channels that feed it. Then the mix is applied to the
 * samples by the cheapest way that fits: a straight copy, a permutation when each output has
 * exactly one source, or a sum. The mix depends on the layout alone; the sample type is chosen
 * when the samples are written.
 */
#include "decoder/audio_channel_order.h"

#include <string.h>

#include <algorithm>
#include <limits>

namespace {

// Where a role goes when the output order lacks it: groups tried in turn,
// the first whose roles are all present wins.
struct ZeFallback {
  AVChannel role;
  AVChannel groups[4][2];
};

const AVChannel kNone = AV_CHAN_NONE;
const ZeFallback kFallbacks[] = {
    {AV_CHAN_FRONT_LEFT, {{AV_CHAN_FRONT_CENTER, kNone}}},
    {AV_CHAN_FRONT_RIGHT, {{AV_CHAN_FRONT_CENTER, kNone}}},
    {AV_CHAN_FRONT_LEFT_OF_CENTER, {{AV_CHAN_FRONT_LEFT, kNone}, {AV_CHAN_FRONT_CENTER, kNone}}},
    {AV_CHAN_FRONT_RIGHT_OF_CENTER, {{AV_CHAN_FRONT_RIGHT, kNone}, {AV_CHAN_FRONT_CENTER, kNone}}},
    {AV_CHAN_FRONT_CENTER, {{AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT}}},
    {AV_CHAN_LOW_FREQUENCY, {{AV_CHAN_FRONT_CENTER, kNone}, {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT}}},
    {AV_CHAN_BACK_LEFT,
     {{AV_CHAN_SIDE_LEFT, kNone}, {AV_CHAN_BACK_CENTER, kNone}, {AV_CHAN_FRONT_LEFT, kNone}}},
    {AV_CHAN_BACK_RIGHT,
     {{AV_CHAN_SIDE_RIGHT, kNone}, {AV_CHAN_BACK_CENTER, kNone}, {AV_CHAN_FRONT_RIGHT, kNone}}},
    {AV_CHAN_SIDE_LEFT,
     {{AV_CHAN_BACK_LEFT, kNone}, {AV_CHAN_BACK_CENTER, kNone}, {AV_CHAN_FRONT_LEFT, kNone}}},
    {AV_CHAN_SIDE_RIGHT,
     {{AV_CHAN_BACK_RIGHT, kNone}, {AV_CHAN_BACK_CENTER, kNone}, {AV_CHAN_FRONT_RIGHT, kNone}}},
    {AV_CHAN_BACK_CENTER,
     {{AV_CHAN_BACK_LEFT, AV_CHAN_BACK_RIGHT},
      {AV_CHAN_SIDE_LEFT, AV_CHAN_SIDE_RIGHT},
      {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT}}},
};

// Appends source to the target's list; sourceCount is both the length of the list and the next
// free place.
void feed(ZeChannelMix& mix, int target, int source) {
  mix.sources[target][mix.sourceCount[target]++] = static_cast<int8_t>(source);
}

// Output slots for a role the order lacks; roles without a rule go to the
// centre, or to both fronts.
int fallbackSlots(int n, AVChannel role, int* slots) {
  static const AVChannel kDefault[2][2] = {{AV_CHAN_FRONT_CENTER, kNone},
                                           {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT}};
  const AVChannel(*groups)[2] = kDefault;
  int groupCount = 2;
  for (const ZeFallback& f : kFallbacks) {
    if (f.role == role) {
      groups = f.groups;
      groupCount = 4;
      break;
    }
  }
  // In an order with both fronts but no centre, a low-frequency channel fails its first group,
  // then matches the second and returns two slots.
  for (int g = 0; g < groupCount; ++g) {
    if (groups[g][0] == kNone) break;
    // Counting starts again for each group, so slots stored for an incomplete one are overwritten.
    int count = 0;
    bool complete = true;
    for (AVChannel r : groups[g]) {
      if (r == kNone) continue;
      int t = ZeLibraryChannelIndex(n, r);
      if (t < 0) complete = false;
      else slots[count++] = t;
    }
    if (complete && count > 0) return count;
  }
  return 0;
}

}  // namespace

ZeChannelMix ZeChannelMixFor(const AVChannelLayout& layout) {
  ZeChannelMix mix;
  int n = layout.nb_channels;
  mix.sourceChannels = std::max(0, n);
  mix.channels = std::min(mix.sourceChannels, ZE_MAX_LIBRARY_CHANNELS);
  if (n > ZE_MAX_LIBRARY_CHANNELS || layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    // No roles are looked up here: each channel kept feeds the output of its own index.
    for (int t = 0; t < mix.channels; ++t) feed(mix, t, t);
    // Above the limit a straight copy would be wrong, because each packed sample frame also holds
    // the channels being dropped. Ten channels keep a stride of 10 but write 8.
    mix.identity = n <= ZE_MAX_LIBRARY_CHANNELS;
    return mix;
  }
  // The mix stays at zero channels, for which ZeWriteLibraryOrder writes nothing.
  if (n < 1) return mix;
  for (int s = 0; s < n; ++s) {
    AVChannel role = av_channel_layout_channel_from_index(&layout, s);
    if (role == AV_CHAN_UNUSED) continue;
    // A single channel takes slot 0 whatever its role, so mono labelled front left needs no
    // fallback.
    int t = n == 1 ? 0 : ZeLibraryChannelIndex(n, role);
    if (t >= 0) {
      feed(mix, t, s);
      continue;
    }
    int slots[2];
    int count = fallbackSlots(n, role, slots);
    for (int i = 0; i < count; ++i) feed(mix, slots[i], s);
  }
  // Counts alone don't prove identity: two swapped channels have one source each, but sources 1
  // and 0, and must be permuted.
  for (int t = 0; t < n; ++t)
    if (mix.sourceCount[t] != 1 || mix.sources[t][0] != t) mix.identity = false;
  return mix;
}

namespace {

// Sample types with their sum type and range.
template <class T>
struct ZeSampleTraits {
  using Sum = long long;
  // Sums are formed in long long because two full-scale 32-bit samples already overflow 32 bits.
  static Sum Load(T v) { return v; }
  static T Store(Sum v) {
    // Clamping once, after all sources are added, keeps loud sums from wrapping: 16-bit samples of
    // 30000 and 10000 store 32767.
    return static_cast<T>(std::min<Sum>(std::max<Sum>(v, std::numeric_limits<T>::min()),
                                        std::numeric_limits<T>::max()));
  }
};
template <>
struct ZeSampleTraits<uint8_t> {
  using Sum = int;
  // Unsigned 8-bit silence is 128, so that offset is removed before adding and restored by Store.
  // Samples 200 and 190 load as 72 and 62; their sum of 134 is clamped to 127 and stored as 255.
  static Sum Load(uint8_t v) { return v - 128; }
  static uint8_t Store(Sum v) { return static_cast<uint8_t>(std::min(std::max(v, -128), 127) + 128); }
};
template <>
struct ZeSampleTraits<float> {
  using Sum = float;
  static Sum Load(float v) { return v; }
  // Floating-point types can hold values beyond 1.0, so the sum is stored as it is.
  static float Store(Sum v) { return v; }
};
template <>
struct ZeSampleTraits<double> {
  using Sum = double;
  static Sum Load(double v) { return v; }
  static double Store(Sum v) { return v; }
};

// Packed input may be the output itself: each sample frame is read whole
// before it is written. The channel count is fixed so the loops unroll.
template <class T, int N>
void permutePacked(const int8_t* map, int stride, const T* in, int samples, T* out) {
  T frame[N];
  // Input steps by the decoded channel count and output by N, which is never larger, so writing in
  // place can't overtake the samples still to be read.
  for (int i = 0; i < samples; ++i, in += stride, out += N) {
    for (int s = 0; s < N; ++s) frame[s] = in[s];
    for (int t = 0; t < N; ++t) out[t] = frame[map[t]];
  }
}

// Each output channel a copy of one decoded channel: no sums to form.
template <class T>
void permuteSamples(const int8_t* map, int n, int stride, const uint8_t* const* planes,
                    bool planar, int samples, T* out) {
  if (planar) {
    // Output is filled one channel at a time, so out must not overlap the planes: later ones are
    // read after earlier channels have been written.
    for (int t = 0; t < n; ++t) {
      const T* in = reinterpret_cast<const T*>(planes[map[t]]);
      for (int i = 0; i < samples; ++i) out[static_cast<size_t>(i) * n + t] = in[i];
    }
    return;
  }
  const T* in = reinterpret_cast<const T*>(planes[0]);
  // The run-time count selects a fixed-size copy. One channel falls to the default, as the caller
  // has already returned for counts below 1.
  switch (n) {
    case 2: return permutePacked<T, 2>(map, stride, in, samples, out);
    case 3: return permutePacked<T, 3>(map, stride, in, samples, out);
    case 4: return permutePacked<T, 4>(map, stride, in, samples, out);
    case 5: return permutePacked<T, 5>(map, stride, in, samples, out);
    case 6: return permutePacked<T, 6>(map, stride, in, samples, out);
    case 7: return permutePacked<T, 7>(map, stride, in, samples, out);
    case 8: return permutePacked<T, 8>(map, stride, in, samples, out);
    default: return permutePacked<T, 1>(map, stride, in, samples, out);
  }
}

template <class T>
void mixSamples(const ZeChannelMix& mix, const uint8_t* const* planes, bool planar, int samples,
                T* out) {
  using Traits = ZeSampleTraits<T>;
  const int n = mix.channels;
  const int stride = mix.sourceChannels;
  // Holds the channels of one sample frame, read before any output of that frame is written, so
  // packed input can be mixed in place.
  T in[ZE_MAX_LIBRARY_CHANNELS];
  for (int i = 0; i < samples; ++i) {
    for (int s = 0; s < n; ++s)
      in[s] = planar ? reinterpret_cast<const T*>(planes[s])[i]
                     : reinterpret_cast<const T*>(planes[0])[static_cast<size_t>(i) * stride + s];
    T* frame = out + static_cast<size_t>(i) * n;
    for (int t = 0; t < n; ++t) {
      typename Traits::Sum sum = 0;
      for (int k = 0; k < mix.sourceCount[t]; ++k) sum += Traits::Load(in[mix.sources[t][k]]);
      // A single source is copied untouched. With no source the sum is zero, which Store turns
      // into silence, 128 for unsigned 8-bit samples.
      frame[t] = mix.sourceCount[t] == 1 ? in[mix.sources[t][0]] : Traits::Store(sum);
    }
  }
}

template <class T>
void writeSamples(const ZeChannelMix& mix, const uint8_t* const* planes, bool planar, int samples,
                  T* out) {
  int8_t map[ZE_MAX_LIBRARY_CHANNELS];
  for (int t = 0; t < mix.channels; ++t) {
    // One output with no source or several sends the whole block through the summing path, since a
    // permutation needs exactly one source for each.
    if (mix.sourceCount[t] != 1) return mixSamples(mix, planes, planar, samples, out);
    map[t] = mix.sources[t][0];
  }
  permuteSamples(map, mix.channels, mix.sourceChannels, planes, planar, samples, out);
}

}  // namespace

int ZeWriteLibraryOrder(const ZeChannelMix& mix, AVSampleFormat format,
                        const uint8_t* const* planes, int samples, uint8_t* out, int capacity) {
  int bytesPerSample = av_get_bytes_per_sample(format);
  int n = mix.channels;
  // Returning here also keeps the division below from dividing by zero.
  if (bytesPerSample <= 0 || n <= 0 || samples <= 0) return 0;
  // Rounds down to whole sample frames: six channels of 16-bit samples take 12 bytes, so a
  // capacity of 100 holds 8 of them, and 96 bytes are written.
  samples = std::min(samples, capacity / (bytesPerSample * n));
  int bytes = samples * bytesPerSample * n;
  // With one channel the planar and packed layouts are the same, so mono counts as packed and can
  // take the straight copy.
  bool planar = av_sample_fmt_is_planar(format) && mix.sourceChannels > 1;
  if (mix.identity && !planar) {
    // Samples already in out need no copy; memmove also allows the two ranges to overlap.
    if (planes[0] != out) memmove(out, planes[0], bytes);
    return bytes;
  }
  // Planar formats are mapped to their packed counterparts, so one case serves both layouts. A
  // format without a case writes nothing.
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: writeSamples(mix, planes, planar, samples, out); break;
    case AV_SAMPLE_FMT_S16:
      writeSamples(mix, planes, planar, samples, reinterpret_cast<int16_t*>(out));
      break;
    case AV_SAMPLE_FMT_S32:
      writeSamples(mix, planes, planar, samples, reinterpret_cast<int32_t*>(out));
      break;
    case AV_SAMPLE_FMT_FLT:
      writeSamples(mix, planes, planar, samples, reinterpret_cast<float*>(out));
      break;
    case AV_SAMPLE_FMT_DBL:
      writeSamples(mix, planes, planar, samples, reinterpret_cast<double*>(out));
      break;
    default: return 0;
  }
  return bytes;
}

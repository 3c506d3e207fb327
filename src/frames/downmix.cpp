#include "frames/downmix.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/legacy_ids.h"

namespace {

// The channels that feed each side, by position in the library's order:
//   3 FL FR BC            4 FL FR FC BC          5 FL FR FC SL SR
//   6 FL FR FC LFE SL SR  7 FL FR FC LFE BC SL SR
//   8 FL FR FC LFE BL BR SL SR
// A channel shared by both sides (FC, BC) counts fully on each.
struct ZeMixRoles {
  int count;
  int left[4];
  int right[4];
};

constexpr ZeMixRoles kRoles[9] = {
    {0, {}, {}},
    {0, {}, {}},
    {0, {}, {}},
    {2, {0, 2}, {1, 2}},
    {3, {0, 2, 3}, {1, 2, 3}},
    {3, {0, 2, 3}, {1, 2, 4}},
    {3, {0, 2, 4}, {1, 2, 5}},
    {4, {0, 2, 5, 4}, {1, 2, 6, 4}},
    {4, {0, 2, 6, 4}, {1, 2, 7, 5}},
};

// Readers bring one sample to the signed 16-bit range the way FFmpeg's own
// sample conversion does.
struct ReadS16 {
  static int Get(const uint8_t* p, int i) {
    int16_t v;
    memcpy(&v, p + 2 * i, 2);
    return v;
  }
};

struct ReadU8 {
  static int Get(const uint8_t* p, int i) { return (p[i] - 0x80) * 256; }
};

struct ReadS32 {
  static int Get(const uint8_t* p, int i) {
    int32_t v;
    memcpy(&v, p + 4 * i, 4);
    return v >> 16;
  }
};

template <class T>
int floatToS16(T v) {
  T x = v * T(32768);
  if (x != x) return 0;  // NaN carries no signal
  if (x >= T(32767)) return 32767;
  if (x <= T(-32768)) return -32768;
  return static_cast<int>(lrint(static_cast<double>(x)));
}

struct ReadFlt {
  static int Get(const uint8_t* p, int i) {
    float v;
    memcpy(&v, p + 4 * i, 4);
    return floatToS16(v);
  }
};

struct ReadDbl {
  static int Get(const uint8_t* p, int i) {
    double v;
    memcpy(&v, p + 8 * i, 8);
    return floatToS16(v);
  }
};

// The destination may be any byte address, so samples are stored bytewise.
inline void putClipped(uint8_t* dst, int v) {
  int16_t sample = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  memcpy(dst, &sample, 2);
}

template <int N, class Reader>
void mixFrames(const uint8_t* src, int frames, uint8_t* dst) {
  constexpr ZeMixRoles roles = kRoles[N];
  for (int f = 0; f < frames; ++f) {
    int first = f * N;
    int left = 0;
    int right = 0;
    for (int k = 0; k < roles.count; ++k) {
      left += Reader::Get(src, first + roles.left[k]);
      right += Reader::Get(src, first + roles.right[k]);
    }
    putClipped(dst + 4 * f, left);
    putClipped(dst + 4 * f + 2, right);
  }
}

#ifdef __SSE2__
// Signed 16-bit 5.1, the common multichannel case, four frames at a time.
// Each frame is three 32-bit pairs: front (FL FR), centre (FC LFE) and
// surround (SL SR); the pairs are gathered across frames, widened, summed
// and packed back with saturation, which is the clip.
int mixSixS16Sse2(const uint8_t* src, int frames, uint8_t* dst) {
  int f = 0;
  for (; f + 4 <= frames; f += 4) {
    const uint8_t* in = src + 12 * f;
    __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)));
    __m128 c = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32)));
    // a = F0 C0 S0 F1, b = C1 S1 F2 C2, c = S2 F3 C3 S3
    __m128 t = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2));
    __m128i front = _mm_castps_si128(_mm_shuffle_ps(a, t, _MM_SHUFFLE(2, 0, 3, 0)));
    __m128 u = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
    __m128 v = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0));
    __m128i surround = _mm_castps_si128(_mm_shuffle_ps(u, v, _MM_SHUFFLE(2, 0, 2, 0)));
    __m128 w = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
    __m128 x = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
    __m128i centre = _mm_castps_si128(_mm_shuffle_ps(w, x, _MM_SHUFFLE(2, 0, 2, 0)));
    __m128i fc = _mm_srai_epi32(_mm_slli_epi32(centre, 16), 16);
    __m128i left = _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(front, 16), 16),
                                 _mm_srai_epi32(_mm_slli_epi32(surround, 16), 16));
    __m128i right = _mm_add_epi32(_mm_srai_epi32(front, 16), _mm_srai_epi32(surround, 16));
    __m128i packed = _mm_packs_epi32(_mm_add_epi32(left, fc), _mm_add_epi32(right, fc));
    __m128i stereo = _mm_unpacklo_epi16(packed, _mm_srli_si128(packed, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * f), stereo);
  }
  return f;
}
#endif

template <class Reader>
bool mixCount(const uint8_t* src, int channels, int frames, uint8_t* dst) {
  switch (channels) {
    case 3: mixFrames<3, Reader>(src, frames, dst); return true;
    case 4: mixFrames<4, Reader>(src, frames, dst); return true;
    case 5: mixFrames<5, Reader>(src, frames, dst); return true;
    case 6: mixFrames<6, Reader>(src, frames, dst); return true;
    case 7: mixFrames<7, Reader>(src, frames, dst); return true;
    case 8: mixFrames<8, Reader>(src, frames, dst); return true;
    default: return false;
  }
}

}  // namespace

int ZeDownmixInputFrameBytes(ZeSampleFormat format, int channels) {
  if (channels < 3 || channels > 8) return 0;
  return av_get_bytes_per_sample(ZeToAVSampleFormat(format)) * channels;
}

bool ZeDownmixToStereoS16(const uint8_t* src, ZeSampleFormat format, int channels, int frames,
                          uint8_t* dst) {
  if (frames < 0) return false;
  switch (format) {
    case ZE_SAMPLE_FMT_U8: return mixCount<ReadU8>(src, channels, frames, dst);
    case ZE_SAMPLE_FMT_S16: {
#ifdef __SSE2__
      if (channels == 6) {
        int done = mixSixS16Sse2(src, frames, dst);
        src += 12 * static_cast<size_t>(done);
        dst += 4 * static_cast<size_t>(done);
        frames -= done;
      }
#endif
      return mixCount<ReadS16>(src, channels, frames, dst);
    }
    case ZE_SAMPLE_FMT_S32: return mixCount<ReadS32>(src, channels, frames, dst);
    case ZE_SAMPLE_FMT_FLT: return mixCount<ReadFlt>(src, channels, frames, dst);
    case ZE_SAMPLE_FMT_DBL: return mixCount<ReadDbl>(src, channels, frames, dst);
    default: return false;
  }
}

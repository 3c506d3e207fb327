#include "frames/downmix.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/channel_order.h"
#include "core/legacy_ids.h"

namespace {

// -3 dB: the level of a centre, surround or back channel in its side.
constexpr double kMinus3dB = 0.70710678118654752;
// A back-centre channel is shared by both sides: -6 dB to each.
constexpr double kSharedBack = 0.5;

struct ZeMixInput {
  int channel;  // position in the library's order
  double level;
};

// The channels that feed each side, by position in the library's order.
struct ZeMixRoles {
  int count;
  ZeMixInput left[4];
  ZeMixInput right[4];
};

// A role's level in one side: that side's front at full level, the centre
// and that side's surround or back at -3 dB, a back centre at -6 dB; LFE
// feeds neither side.
constexpr double levelInSide(AVChannel role, bool left) {
  using namespace ze_channel_roles;
  if (role == (left ? L : R)) return 1;
  if (role == C || role == (left ? LS : RS) || role == (left ? BL : BR)) return kMinus3dB;
  if (role == BC) return kSharedBack;
  return 0;
}

constexpr int sideInputs(int channels, bool left, ZeMixInput* inputs) {
  int count = 0;
  for (int c = 0; c < channels; ++c) {
    const double level = levelInSide(ZeLibraryChannelRole(channels, c), left);
    if (level > 0) inputs[count++] = ZeMixInput{c, level};
  }
  return count;
}

constexpr ZeMixRoles rolesFor(int channels) {
  ZeMixRoles roles{};
  roles.count = sideInputs(channels, true, roles.left);
  if (sideInputs(channels, false, roles.right) != roles.count) roles.count = -1;
  return roles;
}

constexpr ZeMixRoles kRoles[9] = {{}, {}, {}, rolesFor(3), rolesFor(4), rolesFor(5),
                                  rolesFor(6), rolesFor(7), rolesFor(8)};
static_assert(kRoles[3].count > 0 && kRoles[4].count > 0 && kRoles[5].count > 0 &&
                  kRoles[6].count > 0 && kRoles[7].count > 0 && kRoles[8].count > 0,
              "both sides of every mix take as many channels");
// The vector path of 5.1 reads front, centre and surround in that order.
static_assert(kRoles[6].count == 3 && kRoles[6].left[1].channel == 2 && kRoles[6].left[2].channel == 4,
              "5.1 feeds each side from its front, the centre and its surround");

// Each side's levels divided by their sum: a side never exceeds its loudest
// input, so the mix cannot clip.
struct ZeSideWeights {
  int channel[4];
  double weight[4];
};

ZeSideWeights normalised(const ZeMixInput* inputs, int count) {
  double sum = 0;
  for (int k = 0; k < count; ++k) sum += inputs[k].level;
  ZeSideWeights w{};
  for (int k = 0; k < count; ++k) {
    w.channel[k] = inputs[k].channel;
    w.weight[k] = inputs[k].level / sum;
  }
  return w;
}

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
// Rounding is to nearest, as the vector path rounds.
inline void putRounded(uint8_t* dst, double v) {
  long r = lrint(v);
  int16_t sample = static_cast<int16_t>(std::clamp(r, -32768L, 32767L));
  memcpy(dst, &sample, 2);
}

template <int N>
double mixSide(const ZeSideWeights& side, const int* samples) {
  double v = 0;
  for (int k = 0; k < kRoles[N].count; ++k) v += samples[side.channel[k]] * side.weight[k];
  return v;
}

template <int N, class Reader>
void mixFrames(const uint8_t* src, int frames, uint8_t* dst) {
  const ZeSideWeights left = normalised(kRoles[N].left, kRoles[N].count);
  const ZeSideWeights right = normalised(kRoles[N].right, kRoles[N].count);
  int samples[N];
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < N; ++c) samples[c] = Reader::Get(src, f * N + c);
    putRounded(dst + 4 * f, mixSide<N>(left, samples));
    putRounded(dst + 4 * f + 2, mixSide<N>(right, samples));
  }
}

#ifdef __SSE2__
// The four 32-bit lanes of x as two pairs of doubles.
inline void widen(__m128i x, __m128d& low, __m128d& high) {
  low = _mm_cvtepi32_pd(x);
  high = _mm_cvtepi32_pd(_mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
}

// One side of four frames, summed in the scalar mixer's order so that both
// give the same samples; rounded to nearest.
inline __m128i mixSideSse2(__m128i front, __m128i centre, __m128i surround,
                           const ZeSideWeights& w) {
  const __m128d w0 = _mm_set1_pd(w.weight[0]);
  const __m128d w1 = _mm_set1_pd(w.weight[1]);
  const __m128d w2 = _mm_set1_pd(w.weight[2]);
  __m128d f[2], c[2], s[2];
  widen(front, f[0], f[1]);
  widen(centre, c[0], c[1]);
  widen(surround, s[0], s[1]);
  __m128i half[2];
  for (int h = 0; h < 2; ++h) {
    __m128d v = _mm_add_pd(_mm_mul_pd(f[h], w0), _mm_mul_pd(c[h], w1));
    half[h] = _mm_cvtpd_epi32(_mm_add_pd(v, _mm_mul_pd(s[h], w2)));
  }
  return _mm_unpacklo_epi64(half[0], half[1]);
}

inline __m128i lowHalves(__m128i pairs) { return _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16); }
inline __m128i highHalves(__m128i pairs) { return _mm_srai_epi32(pairs, 16); }

// Signed 16-bit 5.1, the common multichannel case, four frames at a time.
// Each frame is three 32-bit pairs: front (FL FR), centre (FC LFE) and
// surround (SL SR); the pairs are gathered across frames and widened.
int mixSixS16Sse2(const uint8_t* src, int frames, uint8_t* dst) {
  const ZeSideWeights left = normalised(kRoles[6].left, kRoles[6].count);
  const ZeSideWeights right = normalised(kRoles[6].right, kRoles[6].count);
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
    __m128i fc = lowHalves(_mm_castps_si128(_mm_shuffle_ps(w, x, _MM_SHUFFLE(2, 0, 2, 0))));
    __m128i l = mixSideSse2(lowHalves(front), fc, lowHalves(surround), left);
    __m128i r = mixSideSse2(highHalves(front), fc, highHalves(surround), right);
    __m128i packed = _mm_packs_epi32(l, r);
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

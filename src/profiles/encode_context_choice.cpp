// What CZeEncodecContext derives from its choices: automatic resolution,
// frame timing, bitrate quality and the description text.
#include <duvizeziru/profiles/encode_context.h>

#include <duvizeziru/profiles/muxer_context.h>

#include "profiles/frame_timing.h"
#include "profiles/profile_list_ops.h"

namespace {

// The loop compares five units, the four letters and the terminating NUL, so "Auto" and "AUTO"
// match while "auto2" does not. A shorter name fails at its own NUL, before anything beyond it is
// read.
bool IsAutoName(const ZeWChar (&name)[ZE_PROFILE_NAME_UNITS]) {
  static const char kAuto[] = "auto";
  for (int i = 0; i < 5; ++i) {
    ZeWChar unit = name[i];
    if (unit >= u'A' && unit <= u'Z') unit = ZeWChar(unit - u'A' + u'a');
    if (unit != ZeWChar(kAuto[i])) return false;
  }
  return true;
}

// The brace order puts den before num. num / den is the time per frame in seconds, so the 720x480
// row means 1001/30000.
struct ZeDvTiming {
  int width;
  int height;
  int den;
  int num;
};

// DV fixes the frame rate by the picture size.
const ZeDvTiming kDvTimings[] = {
    {720, 480, 30000, 1001},
    {720, 576, 25, 1},
};

}  // namespace

// Automatic resolution.

bool CZeEncodecContext::UsedAutoResolution() const {
  const ZeRational* chosen = chosenResolution();
  return chosen && IsAutoName(chosen->name);
}

// In a resolution entry den carries the width and num the height. The entry is overwritten in
// place and keeps its automatic name, so the size can be set again for the next source.
void CZeEncodecContext::setUsedResolution(int width, int height) {
  if (!UsedAutoResolution()) return;
  ZeRational& chosen = m_resolutions.entries[size_t(m_resolutions.chosen)];
  chosen.den = width;
  chosen.num = height;
  // A new size drops the earlier pixel aspect, so setUsedPixelAspect has to be called after this
  // method, not before.
  setUsedPixelAspect(0, 0);
}

void CZeEncodecContext::setUsedPixelAspect(int num, int den) {
  // Square and non-positive aspects are both stored as 0/0: 64/45 is kept as given, 1/1 becomes
  // 0/0.
  const bool shaped = num > 0 && den > 0 && num != den;
  m_pixelAspectNum = shaped ? num : 0;
  m_pixelAspectDen = shaped ? den : 0;
}

int CZeEncodecContext::getUsedPixelAspectNum() const { return m_pixelAspectNum; }
int CZeEncodecContext::getUsedPixelAspectDen() const { return m_pixelAspectDen; }

int CZeEncodecContext::getUsedWidth() const {
  const ZeRational* chosen = chosenResolution();
  if (!chosen) return 0;
  // An automatic entry without a size is only logged; the stored value below 1 is still returned.
  if (chosen->den < 1 && IsAutoName(chosen->name)) {
    LogMessage(ZE_LOG_ERROR, "Must set auto video size!!!!!!");
  }
  return chosen->den;
}

int CZeEncodecContext::getUsedHeight() const {
  const ZeRational* chosen = chosenResolution();
  if (!chosen) return 0;
  if (chosen->num < 1 && IsAutoName(chosen->name)) {
    LogMessage(ZE_LOG_ERROR, "Must set auto video size!!!!!!");
  }
  return chosen->num;
}

// Frame timing: the first rule that applies decides.

bool CZeEncodecContext::readFrameTiming(int& num, int& den, double& duration) const {
  // The DVD-scale container overrides both the codec and the chosen rate, so the norm alone
  // decides here.
  if (m_owner && m_owner->getMuxerID() == ZE_MUXER_DVD_SCALE) {
    ZeFrameTiming timing = ZeNormFrameTiming(m_owner->getUsedNorm());
    num = timing.num;
    den = timing.den;
    duration = timing.duration;
    return true;
  }
  // These defaults are set before the failing returns below, because the getters ignore the result
  // and pass on whatever was written: 1/1 and 0.0.
  num = 1;
  den = 1;
  duration = 0.0;
  // DV needs an exact size: 720x576 gives 1/25 and 0.04 seconds. Another size fails here and does
  // not fall through to the frame rate list.
  if (m_codec == ZE_CODEC_DVVIDEO) {
    const ZeRational* size = chosenResolution();
    int width = size ? size->den : 0;
    int height = size ? size->num : 0;
    for (const ZeDvTiming& row : kDvTimings) {
      if (row.width == width && row.height == height) {
        num = row.num;
        den = row.den;
        duration = double(num) / double(den);
        return true;
      }
    }
    LogMessage(ZE_LOG_ERROR, "Error DV Codec Support Video Size(%dx%d)", width, height);
    return false;
  }
  const ZeRational* rate = ZeListChosen(m_framerates);
  if (!rate) return false;
  num = rate->num;
  den = rate->den;
  // A zero denominator is the host's mistake; report no duration rather
  // than an infinite one.
  duration = den != 0 ? double(num) / double(den) : 0.0;
  return true;
}

int CZeEncodecContext::getUsedFramerateNum() const {
  int num, den;
  double duration;
  readFrameTiming(num, den, duration);
  return num;
}

int CZeEncodecContext::getUsedFramerateDen() const {
  int num, den;
  double duration;
  readFrameTiming(num, den, duration);
  return den;
}

// The result is the time per frame, not frames per second: 0.04 for a 1/25 entry.
double CZeEncodecContext::getUsedFramerate() const {
  int num, den;
  double duration;
  readFrameTiming(num, den, duration);
  return duration;
}

// Bitrate extremes and quality. The arithmetic on differences is 64-bit so
// that extreme values cannot overflow.

int CZeEncodecContext::getMaxSupportBitrate() const {
  // Starting from 0 makes an empty list report 0.
  int maximum = 0;
  for (const ZeElement& entry : m_bitrates.entries) {
    if (entry.value > maximum) maximum = entry.value;
  }
  return maximum;
}

// A zero entry restarts the scan at the next entry: hosts have always seen
// it behave this way.
int CZeEncodecContext::getMinSupportBitrate() const {
  int minimum = 0;
  for (const ZeElement& entry : m_bitrates.entries) {
    // With 128, 0, 256 the minimum goes 128, 0, 256, so the result is 256.
    if (minimum == 0) minimum = entry.value;
    if (entry.value < minimum) minimum = entry.value;
  }
  return minimum;
}

// The range is half open, lower <= value < upper, and the first match in list order wins, not the
// nearest.
int CZeEncodecContext::findBitrateBetweenRange(int upper, int lower) const {
  for (size_t i = 0; i < m_bitrates.entries.size(); ++i) {
    int value = m_bitrates.entries[i].value;
    if (value >= lower && value < upper) return int(i);
  }
  return -1;
}

int CZeEncodecContext::findMostClosedBitrateIndex(int target) const {
  int best = 0;
  int64_t bestDistance = -1;
  for (size_t i = 0; i < m_bitrates.entries.size(); ++i) {
    int64_t distance = int64_t(m_bitrates.entries[i].value) - target;
    if (distance < 0) distance = -distance;
    // A negative bestDistance marks that no entry was seen yet. The strict comparison keeps the
    // earlier entry on a tie. An empty list yields 0, which is no valid index, so callers must
    // rule that out first.
    if (bestDistance < 0 || distance < bestDistance) {
      best = int(i);
      bestDistance = distance;
    }
  }
  return best;
}

namespace {

struct ZeBitrateSpan {
  int maximum;
  int minimum;
  int third;
};

ZeBitrateSpan SpanOf(int maximum, int minimum) {
  // 9000 and 3000 give a third of 2000. Even the widest int range, divided by three, fits an int
  // again.
  return {maximum, minimum, int((int64_t(maximum) - minimum) / 3)};
}

int FirstIndexOf(const ZeProfileList<ZeElement>& list, int value) {
  for (size_t i = 0; i < list.entries.size(); ++i) {
    if (list.entries[i].value == value) return int(i);
  }
  return -1;
}

}  // namespace

// Nothing chosen in a non-empty list reads as the middle level.
ZeCodecQuality CZeEncodecContext::getCodecQuality() const {
  const ZeElement* chosen = ZeListChosen(m_bitrates);
  ZeBitrateSpan span = SpanOf(getMaxSupportBitrate(), getMinSupportBitrate());
  if (!chosen || span.minimum == span.maximum) return ZE_QUALITY_NORMAL;
  int c = chosen->value;
  if (c == span.maximum) return ZE_QUALITY_HIGHEST;
  if (c == span.minimum) return ZE_QUALITY_LOWEST;
  // With 9000, 3000 and a third of 2000, 5000 still reads as low, 5001 to 6999 as normal and 7000
  // to 8999 as high.
  if (c > span.minimum + span.third) {
    return c < span.maximum - span.third ? ZE_QUALITY_NORMAL : ZE_QUALITY_HIGH;
  }
  return ZE_QUALITY_LOW;
}

// An empty list has nothing to choose, whatever the level.
void CZeEncodecContext::setCodecQuality(ZeCodecQuality quality) {
  if (m_bitrates.entries.empty()) return;
  ZeBitrateSpan s = SpanOf(getMaxSupportBitrate(), getMinSupportBitrate());
  int index = -1;
  switch (quality) {
    case ZE_QUALITY_HIGHEST:
      index = FirstIndexOf(m_bitrates, s.maximum);
      break;
    case ZE_QUALITY_HIGH:
      // For a span of 3000 to 9000 this looks for 7000 up to but excluding 9000, then falls back
      // to the entry nearest 7000.
      index = findBitrateBetweenRange(s.maximum, s.maximum - s.third);
      if (index < 0) index = findMostClosedBitrateIndex(s.maximum - s.third);
      break;
    case ZE_QUALITY_NORMAL:
      index = findBitrateBetweenRange(s.maximum - s.third, s.minimum + s.third);
      // The fallback aims at the midpoint, 6000 for 3000 to 9000.
      if (index < 0) index = findMostClosedBitrateIndex(int((int64_t(s.maximum) + s.minimum) / 2));
      break;
    case ZE_QUALITY_LOW:
      index = findBitrateBetweenRange(s.minimum + s.third, s.minimum);
      if (index < 0) index = findMostClosedBitrateIndex(s.minimum + s.third);
      break;
    case ZE_QUALITY_LOWEST:
      index = FirstIndexOf(m_bitrates, s.minimum);
      break;
    default:
      return;
  }
  // A level without a matching entry leaves the earlier choice in place.
  if (index >= 0) m_bitrates.chosen = index;
}

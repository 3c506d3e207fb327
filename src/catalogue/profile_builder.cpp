/*
 * Turns catalogue entries, in which codecs, containers, sizes and rates are text, into muxer and
 * encoder contexts, then settles them for one source. ZeBuildProfile makes the contexts and fills
 * their lists of choices; from there on a choice is mostly an index into such a list. ZeFitProfile
 * works on the finished profile in a fixed order: the source's sound, the caller's choices, then
 * the picture size, frame rate and shape still left to the source. Building and choosing report
 * failure by a null pointer or false, with a text in the caller's error string.
 */
#include <duvizeziru/catalogue/profile_builder.h>

#include <stdint.h>
#include <stdio.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include <duvizeziru/api/availability.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "catalogue/audio_choices.h"
#include "catalogue/pixel_aspect_carriage.h"

// Entries that follow the source are recognised by this text alone, since the duration stored with
// them is an ordinary 1001/30000 that also belongs to 29.97.
const char* const kZeSourceFrameRateName = "source";

namespace {

// Handhelds play at most this picture; larger sources are fitted inside it.
const int kDpgMaxWidth = 256;
const int kDpgMaxHeight = 192;

// Codec ids that ZeCodecByName tries, first and last included. An id outside these ranges cannot
// be reached by name.
const int kCodecRanges[][2] = {{0, ZE_CODEC_AV1}, {4096, ZE_CODEC_OPUS}, {8192, 8194}};

template <class Record>
void setName(Record& record, const std::string& name) {
  ZeWStrCopy(record.name, ZE_PROFILE_NAME_UNITS, ZeUtf8ToUtf16(name).c_str());
}

// Megabits only where one decimal is enough: 1500000 becomes "1.5 Mbps", while 1250000 is no
// multiple of 100000 and becomes "1250 kbps".
std::string bitrateName(int bps) {
  char text[32];
  if (bps >= 1000000 && bps % 100000 == 0) {
    snprintf(text, sizeof(text), "%g Mbps", bps / 1e6);
  } else {
    snprintf(text, sizeof(text), "%d kbps", bps / 1000);
  }
  return text;
}

// Frame duration for a frames-per-second text: the NTSC family is 1001-based.
bool frameDuration(const std::string& fps, int& num, int& den) {
  if (fps == kZeSourceFrameRateName) {
    num = 1001;  // what hosts that do not follow the source get
    den = 30000;
    return true;
  }
  // Fractional rates are compared as text, so only these spellings work: "23.98" goes on to
  // strtol, which stops at the point, and is refused.
  if (fps == "23.976") { num = 1001; den = 24000; return true; }
  if (fps == "29.97") { num = 1001; den = 30000; return true; }
  if (fps == "59.94") { num = 1001; den = 60000; return true; }
  char* end = nullptr;
  long v = strtol(fps.c_str(), &end, 10);
  if (*end != '\0' || v < 1 || v > 240) return false;
  num = 1;
  den = static_cast<int>(v);
  return true;
}

// The %c catches trailing text: "720x480" fills two fields and passes, "720x480p" fills three and
// fails.
bool parseSize(const std::string& text, int& width, int& height) {
  char tail = 0;
  return sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0;
}

// A value missing from the list gives 0, so a default that is not listed quietly becomes the first
// entry. indexOfBitrate gives -1 instead.
template <class List>
int indexOf(const List& list, const typename List::value_type& value) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == value) return static_cast<int>(i);
  }
  return 0;
}

// Returns a new context that the caller has to add to the profile, or nullptr with error set; a
// half-filled context is deleted before returning.
CZeEncodecContext* buildVideo(const ZeCatalogueVideo& v, CZeMuxerContext* owner, std::string& error) {
  ZeCodecID codec = ZeCodecByName(v.codec);
  if (codec == ZE_CODEC_NONE) {
    error = "unknown video codec '" + v.codec + "'";
    return nullptr;
  }
  auto* context = new CZeEncodecContext(codec, owner);
  for (const std::string& r : v.resolutions) {
    ZeRational entry = {};
    int w = 0, h = 0;
    if (strcasecmp(r.c_str(), "auto") != 0 && !parseSize(r, w, h)) {
      error = "bad resolution '" + r + "'";
      delete context;
      return nullptr;
    }
    // A ZeRational doubles as a size here, height in num and width in den: "720x480" is stored as
    // 480 and 720. "auto" leaves both at 0, and ZeFollowSource looks for a width below 1.
    entry.num = h;
    entry.den = w;
    setName(entry, r);
    context->addSupportResolution(&entry);
  }
  for (const std::string& f : v.frameRates) {
    ZeRational entry = {};
    if (!frameDuration(f, entry.num, entry.den)) {
      error = "bad frame rate '" + f + "'";
      delete context;
      return nullptr;
    }
    setName(entry, f);
    context->addSupportFramerate(&entry);
  }
  for (int b : v.bitrates) {
    ZeElement entry = {b, {}};
    setName(entry, bitrateName(b));
    context->addSupportBitrate(&entry);
  }
  // Defaults are positions in the catalogue's lists; they fit the context because the loops above
  // added the entries in that same order.
  context->setDefaultResolution(indexOf(v.resolutions, v.defaultResolution));
  context->setDefaultFramerate(indexOf(v.frameRates, v.defaultFrameRate));
  context->setDefaultBitrate(indexOf(v.bitrates, v.defaultBitrate));
  context->setEncodedProfile(v.profile);
  context->setInterlaceEncoded(v.interlaced);
  return context;
}

// The position in names is cast to the enum, so the order of the texts has to follow the values of
// ZeSampleFormat.
ZeSampleFormat sampleFormatByName(const std::string& name) {
  static const char* const names[] = {"u8", "s16", "s32", "flt", "dbl"};
  for (int i = 0; i < 5; ++i) {
    if (name == names[i]) return static_cast<ZeSampleFormat>(i);
  }
  return ZE_SAMPLE_FMT_NONE;
}

CZeEncodecContext* buildAudio(const ZeCatalogueAudio& a, CZeMuxerContext* owner, std::string& error) {
  ZeCodecID codec = ZeCodecByName(a.codec);
  if (codec == ZE_CODEC_NONE) {
    error = "unknown audio codec '" + a.codec + "'";
    return nullptr;
  }
  auto* context = new CZeEncodecContext(codec, owner);
  for (int r : a.sampleRates) {
    ZeElement entry = {r, {}};
    setName(entry, std::to_string(r) + " Hz");
    context->addSupportSamplerate(&entry);
  }
  for (int c : a.channels) {
    ZeElement entry = {c, {}};
    setName(entry, c == 1 ? "mono" : c == 2 ? "stereo" : std::to_string(c) + " channels");
    context->addSupportChannel(&entry);
  }
  for (int b : a.bitrates) {
    ZeElement entry = {b, {}};
    setName(entry, bitrateName(b));
    context->addSupportBitrate(&entry);
  }
  for (const std::string& f : a.sampleFormats) {
    ZeSampleFormat format = sampleFormatByName(f);
    if (format == ZE_SAMPLE_FMT_NONE) {
      error = "bad sample format '" + f + "'";
      delete context;
      return nullptr;
    }
    context->addSupportSampleFormat(format);
  }
  context->setDefaultSamplerate(indexOf(a.sampleRates, a.defaultSampleRate));
  context->setDefaultChannel(indexOf(a.channels, a.defaultChannels));
  context->setDefaultBitrate(indexOf(a.bitrates, a.defaultBitrate));
  context->setDefaultSampleFormat(0);
  return context;
}

std::string allowedBitrates(const CZeEncodecContext& c) {
  std::string list;
  for (int i = 0; i < c.getSupportBitrateCount(); ++i) {
    list += (i ? ", " : "") + std::to_string(c.getSupportBitrate(i));
  }
  return list;
}

// The request stays long long, so a value beyond int is compared whole and cannot wrap onto an
// offered one.
int indexOfBitrate(const CZeEncodecContext& c, long long bps) {
  for (int i = 0; i < c.getSupportBitrateCount(); ++i) {
    if (c.getSupportBitrate(i) == bps) return i;
  }
  return -1;
}

bool chooseBitrate(CZeEncodecContext& c, long long bps, const char* option, std::string& error) {
  int index = indexOfBitrate(c, bps);
  if (index >= 0) {
    c.setUsedBitrate(index);
    return true;
  }
  error = std::string(option) + " " + std::to_string(bps) + " is not offered by this profile; allowed: " +
          allowedBitrates(c);
  return false;
}

// The five quality levels spread over the offered bitrates from the highest
// to the lowest, so that each level gives its own bitrate wherever the list
// has five; shorter lists share entries between neighbouring levels.
void chooseBitrateByQuality(CZeEncodecContext& c, int quality) {
  std::vector<int> offered;
  for (int i = 0; i < c.getSupportBitrateCount(); ++i) offered.push_back(c.getSupportBitrate(i));
  std::sort(offered.begin(), offered.end(), std::greater<int>());
  offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
  // Without this, size() - 1 would wrap round and offered[rank] would read from an empty vector.
  if (offered.empty()) return;
  const int levels = ZE_QUALITY_LOWEST - ZE_QUALITY_HIGHEST;
  // With levels numbered 0 to 4 and three bitrates, quality 1 gives 1 * 2 / 4 = 0.5, which lround
  // takes to 1, and quality 3 gives 1.5, taken to 2: the ranks are 0, 1, 1, 2, 2. choicesInRange
  // keeps quality from passing the last rank.
  size_t rank = static_cast<size_t>(std::lround(double(quality) * (offered.size() - 1) / levels));
  // The rank counts in the sorted copy, so the bitrate is looked up again in the context's own
  // order.
  c.setUsedBitrate(indexOfBitrate(c, offered[rank]));
}

bool chooseFrameRate(CZeEncodecContext& c, const std::string& wanted, std::string& error) {
  char* end = nullptr;
  double fps = strtod(wanted.c_str(), &end);
  bool numeric = end && *end == '\0' && fps > 0;
  std::string allowed;
  for (int i = 0; i < c.getSupportFramerateCount(); ++i) {
    std::string name = ZeUtf16ToUtf8(c.getSupportFrameRateName(i));
    // Entries hold frame durations, so den over num is the rate: 30000 / 1001 is 29.97003, which
    // "29.97" matches. The tolerance of 0.01 still keeps 24 apart from 23.976. The source entry is
    // barred from matching by number because its stored duration would answer to 29.97.
    double entryFps = double(c.getSupportFrameRateDen(i)) / c.getSupportFrameRateNum(i);
    if (name == wanted || (numeric && name != kZeSourceFrameRateName && std::fabs(entryFps - fps) < 0.01)) {
      c.setUsedFramerate(i);
      return true;
    }
    allowed += (allowed.empty() ? "" : ", ") + name;
  }
  error = "--frame-rate " + wanted + " is not offered by this profile; allowed: " + allowed;
  return false;
}

bool isAuto(const CZeEncodecContext& c, int index) {
  std::string name = ZeUtf16ToUtf8(c.getSupportResolutionName(index));
  return strcasecmp(name.c_str(), "auto") == 0;
}

bool chooseSize(CZeEncodecContext& c, int width, int height, std::string& error) {
  int autoIndex = -1;
  std::string allowed;
  for (int i = 0; i < c.getSupportResolutionCount(); ++i) {
    if (isAuto(c, i)) {
      // Only remembered, so that a listed size further down still wins over auto.
      autoIndex = i;
      continue;
    }
    if (c.getSupportResolutionWidth(i) == width && c.getSupportResolutionHeight(i) == height) {
      c.setUsedResolution(i);
      return true;
    }
    allowed += (allowed.empty() ? "" : ", ") + ZeUtf16ToUtf8(c.getSupportResolutionName(i));
  }
  if (autoIndex < 0) {
    error = "--size " + std::to_string(width) + "x" + std::to_string(height) +
            " is not offered by this profile; allowed: " + allowed;
    return false;
  }
  // The entry is selected by index first, then the two-argument call gives the size itself.
  // Clearing the lowest bit makes both sides even: 853x481 becomes 852x480.
  c.setUsedResolution(autoIndex);
  c.setUsedResolution(width & ~1, height & ~1);
  return true;
}

// width x height scaled down to fit maxWidth x maxHeight, same shape.
void fitInside(int maxWidth, int maxHeight, int& width, int& height) {
  // Never enlarges. 1920x1080 into 256x192 has ratios 0.133 and 0.178; the smaller is used for
  // both sides and gives 256x144.
  if (width <= maxWidth && height <= maxHeight) return;
  double scale = std::min(double(maxWidth) / width, double(maxHeight) / height);
  width = static_cast<int>(width * scale + 0.5);
  height = static_cast<int>(height * scale + 0.5);
}

// A picture size kept within what the library's frames hold and what the
// container's players take, its shape kept, in even numbers.
void settleSize(const CZeMuxerContext& profile, int& width, int& height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  fitInside(ZE_MAX_FRAME_SIZE, ZE_MAX_FRAME_SIZE, width, height);
  if (profile.getMuxerID() == ZE_MUXER_DPG) fitInside(kDpgMaxWidth, kDpgMaxHeight, width, height);
  width &= ~1;
  height &= ~1;
  // Rounding down to even can turn a side of 1 into 0, as with a very flat picture.
  if (width < 2) width = 2;
  if (height < 2) height = 2;
}

// What an automatic size becomes: its pictures and their pixel shape
// (0:0 for square pixels).
struct ZeAutoGeometry {
  int width = 0, height = 0;
  int pixelAspectNum = 0, pixelAspectDen = 0;
};

// The pixel shape that shows width x height at the source's display aspect
// exactly; false when it is square or its terms do not fit.
bool sourceShapeAt(const ZeSourceFacts& source, int width, int height, int& num, int& den) {
  // Solves num * width / (den * height) = the source's display aspect. The size may differ from
  // the source's: square pixels at 853x480, settled to 852x480, give 853:852 to make up for the
  // lost column.
  int64_t n = int64_t(source.pixelAspectNum) * source.width * height;
  int64_t d = int64_t(source.pixelAspectDen) * source.height * width;
  // A source with no pixel shape or size ends here, before gcd could return 0 as a divisor.
  if (n <= 0 || d <= 0) return false;
  const int64_t common = std::gcd(n, d);
  n /= common;
  d /= common;
  if (n == d || n > INT32_MAX || d > INT32_MAX) return false;
  num = static_cast<int>(n);
  den = static_cast<int>(d);
  return true;
}

// The source's stored pictures with their own pixel shape, where the output
// records that shape: no scaling, and no more pixels than the source has.
// Elsewhere the source's display size in square pixels.
ZeAutoGeometry autoGeometry(const CZeMuxerContext& profile, const CZeEncodecContext& video,
                            const ZeSourceFacts& source) {
  ZeAutoGeometry g;
  g.width = source.width;
  g.height = source.height;
  // Settled first, because the pixel shape is worked out for the final size.
  settleSize(profile, g.width, g.height);
  int num = 0, den = 0;
  if (source.width > 0 && sourceShapeAt(source, g.width, g.height, num, den) &&
      ZeOutputCarriesPixelAspect(profile.getMuxerID(), video.getCodecID(), g.width, g.height, num, den)) {
    g.pixelAspectNum = num;
    g.pixelAspectDen = den;
    return g;
  }
  // Starts again from the display size instead of rescaling the settled one: a 720x576 source
  // displayed 768 wide goes in as 768x576, with the shape back at 0:0.
  g = ZeAutoGeometry();
  g.width = source.displayWidth;
  g.height = source.height;
  settleSize(profile, g.width, g.height);
  return g;
}

bool isDiscContainer(int id) {
  return id == ZE_MUXER_DVD || id == ZE_MUXER_DVD_SCALE || id == ZE_MUXER_SVCD || id == ZE_MUXER_VCD;
}

// A disc profile that fixes no picture shape takes the one nearer the
// source's: 16:9 (anamorphic) for wide sources where the disc has it, 4:3
// otherwise. Video CDs are 4:3 only.
void followSourceShape(CZeMuxerContext& profile, const ZeSourceFacts& source) {
  if (!isDiscContainer(profile.getMuxerID()) || profile.getUsedPixAspect() != ZE_PIX_ASPECT_DEFAULT)
    return;
  // The shape halfway between 4:3 and 16:9, on a ratio scale.
  const double between = std::sqrt(4.0 / 3.0 * 16.0 / 9.0);
  // The limit is about 1.54: a display of 1280x800 (1.6) counts as wide, 720x480 (1.5) does not.
  // The display width is used so that anamorphic sources are judged as shown.
  bool wide = source.height > 0 && double(source.displayWidth) / source.height >= between;
  bool offersWide = profile.getMuxerID() != ZE_MUXER_VCD;
  profile.setUsedPixAspect(wide && offersWide ? ZE_PIX_ASPECT_16_9 : ZE_PIX_ASPECT_4_3);
}

// Acts only while the chosen entry is the source one, then picks the nearest other rate: with 25
// and 30 listed, a 50 fps source gets 30. A profile listing nothing but the source entry keeps it,
// and with it 1001/30000.
void followSourceRate(CZeEncodecContext& c, double sourceFps) {
  int chosen = c.getUsedFramerateIndex();
  if (chosen < 0 || ZeUtf16ToUtf8(c.getSupportFrameRateName(chosen)) != kZeSourceFrameRateName) return;
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < c.getSupportFramerateCount(); ++i) {
    if (ZeUtf16ToUtf8(c.getSupportFrameRateName(i)) == kZeSourceFrameRateName) continue;
    double fps = double(c.getSupportFrameRateDen(i)) / c.getSupportFrameRateNum(i);
    double distance = std::fabs(fps - sourceFps);
    if (best < 0 || distance < bestDistance - 1e-9) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best >= 0) c.setUsedFramerate(best);
}

}  // namespace

// A throwaway context is made for each id and asked for its codec name, which is compared without
// regard to case; the first match ends the search.
ZeCodecID ZeCodecByName(const std::string& name) {
  for (const auto& range : kCodecRanges) {
    for (int id = range[0]; id <= range[1]; ++id) {
      CZeEncodecContext probe(static_cast<ZeCodecID>(id), nullptr);
      if (strcasecmp(ZeUtf16ToUtf8(probe.getCodecName()).c_str(), name.c_str()) == 0)
        return static_cast<ZeCodecID>(id);
    }
  }
  return ZE_CODEC_NONE;
}

// Apart from the five names settled first, a name is a file extension without its dot, matched
// with case. Because "mpg" is among the five, it means ZE_MUXER_MPG whatever other id shares that
// extension. Returns -1 when nothing fits.
int ZeMuxerByName(const std::string& name) {
  if (name == "dvd") return ZE_MUXER_DVD;
  if (name == "dvd-scale") return ZE_MUXER_DVD_SCALE;
  if (name == "vcd") return ZE_MUXER_VCD;
  if (name == "svcd") return ZE_MUXER_SVCD;
  if (name == "mpg") return ZE_MUXER_MPG;
  const int ranges[][2] = {{0, 24}, {4096, 4109}};
  std::string ext = "." + name;
  for (const auto& range : ranges) {
    for (int id = range[0]; id <= range[1]; ++id) {
      CZeMuxerContext probe(static_cast<ZeMuxerID>(id), 0, 0);
      if (ZeUtf16ToUtf8(probe.getMuxerExtension()) == ext) return id;
    }
  }
  return -1;
}

// The caller owns the returned profile. error has to be empty on entry, because the audio loop and
// the exit below take any text in it for a failure.
CZeMuxerContext* ZeBuildProfile(const ZeCatalogueProfile& entry, std::string& error) {
  int container = ZeMuxerByName(entry.container);
  if (container < 0) {
    error = "profile " + entry.name + " names an unknown container '" + entry.container + "'";
    return nullptr;
  }
  // A profile holds a fixed number of choices of each kind: one more would
  // be refused after it was made, and lost.
  for (const auto& kind : {std::make_pair("video", entry.video.size()), std::make_pair("audio", entry.audio.size())}) {
    if (kind.second > ZE_MAX_CODECS_PER_KIND) {
      error = "profile " + entry.name + " lists " + std::to_string(kind.second) + " " + kind.first +
              " encoders; a profile holds at most " + std::to_string(ZE_MAX_CODECS_PER_KIND);
      return nullptr;
    }
  }
  auto* profile = new CZeMuxerContext(static_cast<ZeMuxerID>(container), 0, 0);
  profile->setLongName(ZeUtf8ToUtf16(entry.name).c_str());
  profile->setDesci(ZeUtf8ToUtf16(entry.title).c_str());
  if (entry.norm == "pal") profile->setUsedNorm(ZE_NORM_PAL);
  if (entry.norm == "ntsc") profile->setUsedNorm(ZE_NORM_NTSC);
  if (entry.pixelAspect == "4:3") profile->setUsedPixAspect(ZE_PIX_ASPECT_4_3);
  if (entry.pixelAspect == "16:9") profile->setUsedPixAspect(ZE_PIX_ASPECT_16_9);
  for (const ZeCatalogueVideo& v : entry.video) {
    CZeEncodecContext* c = buildVideo(v, profile, error);
    if (!c) break;
    profile->addVideoEncodeContext(c);
  }
  for (const ZeCatalogueAudio& a : entry.audio) {
    if (!error.empty()) break;
    CZeEncodecContext* c = buildAudio(a, profile, error);
    if (!c) break;
    profile->addAudioEncodeContext(c);
  }
  if (!error.empty()) {
    error = "profile " + entry.name + ": " + error;
    delete profile;
    return nullptr;
  }
  profile->setDefaultVideoEncodec(0);
  profile->setDefaultAudioEncodec(0);
  return profile;
}

// An empty result means that nothing stands in the profile's way. Every listed encoder has to be
// available, not just the default one, and the first lack found is reported.
std::string ZeProfileUnavailableReason(const ZeCatalogueProfile& entry) {
  if (!entry.unavailable.empty()) return entry.unavailable;
  int container = ZeMuxerByName(entry.container);
  if (container < 0 || !ZeIsMuxerAvailable(static_cast<ZeMuxerID>(container)))
    return "FFmpeg here cannot write the " + entry.container + " container";
  for (const ZeCatalogueVideo& v : entry.video) {
    if (!ZeIsCodecEncoderAvailable(ZeCodecByName(v.codec))) return "no " + v.codec + " encoder here";
  }
  for (const ZeCatalogueAudio& a : entry.audio) {
    if (!ZeIsCodecEncoderAvailable(ZeCodecByName(a.codec))) return "no " + a.codec + " encoder here";
  }
  return "";
}

namespace {

// Choices no profile can honour, whatever it offers.
bool choicesInRange(const ZeProfileChoices& choices, std::string& error) {
  // One side alone counts as a size: 640x0 is refused here, so the later checks can look at the
  // width alone.
  bool sized = choices.width != 0 || choices.height != 0;
  if (sized && (choices.width < 8 || choices.height < 8 || choices.width > 2048 || choices.height > 2048)) {
    error = "--size " + std::to_string(choices.width) + "x" + std::to_string(choices.height) +
            " is outside 8x8 to 2048x2048";
    return false;
  }
  if (choices.quality < -1 || choices.quality > ZE_QUALITY_LOWEST) {
    error = "--quality is one of highest, high, normal, low, lowest";
    return false;
  }
  return true;
}

}  // namespace

// Choices are applied as they are checked, so after a false return the earlier ones may already
// have changed the profile.
bool ZeApplyProfileChoices(CZeMuxerContext& profile, const ZeProfileChoices& choices, std::string& error) {
  if (!choicesInRange(choices, error)) return false;
  CZeEncodecContext* video = profile.getUsedVideoCodec();
  CZeEncodecContext* audio = profile.getUsedAudioCodec();
  if (video) {
    if (choices.width > 0 && !chooseSize(*video, choices.width, choices.height, error)) return false;
    if (choices.videoBitrate > 0 && !chooseBitrate(*video, choices.videoBitrate, "--bitrate", error))
      return false;
    // Runs after the explicit bitrate, so quality wins when both are given.
    if (choices.quality >= 0) chooseBitrateByQuality(*video, choices.quality);
    if (!choices.frameRate.empty() && !chooseFrameRate(*video, choices.frameRate, error)) return false;
  } else if (choices.width > 0 || choices.videoBitrate > 0 || !choices.frameRate.empty()) {
    error = "this profile writes no video: --size, --bitrate and --frame-rate do not apply";
    return false;
  }
  if (audio) {
    if (choices.audioBitrate > 0 &&
        !chooseBitrate(*audio, choices.audioBitrate, "--audio-bitrate", error))
      return false;
    if (choices.quality >= 0 && !video) chooseBitrateByQuality(*audio, choices.quality);
    if (!ZeChooseAudioLayout(*audio, choices, error)) return false;
  } else if (choices.audioBitrate > 0 || choices.channels != 0 || choices.sampleRate != 0) {
    error = "this profile writes no audio: --audio-bitrate, --channels and --sample-rate do not apply";
    return false;
  }
  return true;
}

void ZeFollowSource(CZeMuxerContext& profile, const ZeSourceFacts& source) {
  CZeEncodecContext* video = profile.getUsedVideoCodec();
  if (!video) return;
  int chosen = video->getUsedResolutionIndex();
  // A width below 1 marks an entry without a size of its own; a fixed size from the catalogue is
  // left as it is.
  if (video->UsedAutoResolution() && video->getSupportResolutionWidth(chosen) < 1) {
    const ZeAutoGeometry g = autoGeometry(profile, *video, source);
    video->setUsedResolution(g.width, g.height);
    video->setUsedPixelAspect(g.pixelAspectNum, g.pixelAspectDen);
  }
  followSourceRate(*video, source.frameRate);
  followSourceShape(profile, source);
}

// The order decides who wins: choices come after the source's sound and before ZeFollowSource,
// which fills in what is still automatic.
bool ZeFitProfile(CZeMuxerContext& profile, const ZeSourceFacts& source, const ZeProfileChoices& choices,
                  std::string& error) {
  CZeEncodecContext* audio = profile.getUsedAudioCodec();
  if (audio) ZeFollowSourceSound(*audio, source);
  if (!ZeApplyProfileChoices(profile, choices, error)) return false;
  ZeFollowSource(profile, source);
  return true;
}

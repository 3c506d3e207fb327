// Turns catalogue entries into the library's output profiles, and fits a
// profile to one source and the user's choices.
#pragma once

#include <string>

#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/core/export.h>
#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/profiles/codec_id.h>
#include <duvizeziru/profiles/muxer_id.h>

class CZeMuxerContext;

// Library identifiers for catalogue names; -1 (ZE_CODEC_NONE / invalid) when
// the name is unknown.
ZE_EXPORT ZeCodecID ZeCodecByName(const std::string& name);
ZE_EXPORT int ZeMuxerByName(const std::string& name);

// A new profile with every list of the catalogue entry and its defaults
// chosen; null with error set when the entry names an unknown codec or
// container. The caller owns the result.
ZE_EXPORT CZeMuxerContext* ZeBuildProfile(const ZeCatalogueProfile& entry, std::string& error);

// Why the profile cannot run with the linked FFmpeg, or "" when it can.
ZE_EXPORT std::string ZeProfileUnavailableReason(const ZeCatalogueProfile& entry);

struct ZeSourceFacts {
  bool hasVideo = false;
  int displayWidth = 0;
  int height = 0;
  double frameRate = 0;  // frames per second
  bool hasAudio = false;
  int sampleRate = 0;
  int channels = 0;
  ZeSampleFormat sampleFormat = ZE_SAMPLE_FMT_NONE;  // what its decoder delivers
  // The upright pictures as stored: width (height above) and pixel shape,
  // num:den reduced; 0:0 for square pixels.
  int width = 0;
  int pixelAspectNum = 0, pixelAspectDen = 0;
};

// What the user chose; every field left as it is keeps the profile's own
// choice. Errors name the options as the converter spells them.
struct ZeProfileChoices {
  int width = 0, height = 0;   // --size; 0 when not given
  long long videoBitrate = 0;  // --bitrate
  long long audioBitrate = 0;  // --audio-bitrate
  int quality = -1;            // --quality as a ZeCodecQuality, -1 when not given
  std::string frameRate;       // --frame-rate: an entry's name or frames per second
  int channels = 0;            // --channels: an entry of the audio encoder's list; 0 when not given
  int sampleRate = 0;          // --sample-rate: likewise
};

// Applies the user's choices to the chosen encoders. False with error naming
// the allowed values when the profile cannot honour a choice.
ZE_EXPORT bool ZeApplyProfileChoices(CZeMuxerContext& profile, const ZeProfileChoices& choices,
                                     std::string& error);

// Settles the entries that follow the source: "auto" size, "source" frame
// rate, and a disc's picture shape. An "auto" size keeps the source's
// stored pictures and their pixel shape where the container and codec
// record it (MP4, QuickTime, Matroska, WebM; transport and program streams
// and raw MPEG-4 through H.264, HEVC, MPEG-4 and MPEG-2 headers), and is the
// source's display size in square pixels elsewhere.
ZE_EXPORT void ZeFollowSource(CZeMuxerContext& profile, const ZeSourceFacts& source);

// Lossless sound keeps the source's rate and depth where the profile offers
// them, then ZeApplyProfileChoices (the user's choices win), then
// ZeFollowSource.
ZE_EXPORT bool ZeFitProfile(CZeMuxerContext& profile, const ZeSourceFacts& source,
                            const ZeProfileChoices& choices, std::string& error);

// The name shown for frame-rate entries that follow the source.
ZE_EXPORT extern const char* const kZeSourceFrameRateName;

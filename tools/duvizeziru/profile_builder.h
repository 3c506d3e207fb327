// Turns catalogue entries into the library's output profiles, and fits a
// profile to one source and the user's options.
#pragma once

#include <string>
#include <vector>

#include <duvizeziru/profiles/codec_id.h>
#include <duvizeziru/profiles/muxer_id.h>

#include "catalogue.h"

class CZeMuxerContext;

// Library identifiers for catalogue names; -1 (ZE_CODEC_NONE / invalid) when
// the name is unknown.
ZeCodecID CodecByName(const std::string& name);
int MuxerByName(const std::string& name);

// A new profile with every list of the catalogue entry and its defaults
// chosen; null with error set when the entry names an unknown codec or
// container. The caller owns the result.
CZeMuxerContext* BuildProfile(const CatalogueProfile& entry, std::string& error);

// Why the profile cannot run with the linked FFmpeg, or "" when it can.
std::string ProfileUnavailableReason(const CatalogueProfile& entry);

struct SourceFacts {
  bool hasVideo = false;
  int displayWidth = 0;
  int height = 0;
  double frameRate = 0;  // frames per second
  bool hasAudio = false;
  int sampleRate = 0;
  int channels = 0;
};

struct ProfileChoices {
  int width = 0, height = 0;  // --size; 0 when not given
  long long videoBitrate = 0;  // --bitrate
  long long audioBitrate = 0;  // --audio-bitrate
  int quality = -1;            // --quality as a ZeCodecQuality, -1 when not given
  std::string frameRate;       // --frame-rate: an entry's name or frames per second
};

// Applies the user's choices to the chosen encoders, then the source-dependent
// entries ("auto" size, "source" frame rate). False with error naming the
// allowed values when the profile cannot honour a choice.
bool FitProfile(CZeMuxerContext& profile, const SourceFacts& source, const ProfileChoices& choices,
                std::string& error);

// The name shown for frame-rate entries that follow the source.
extern const char* const kSourceFrameRateName;

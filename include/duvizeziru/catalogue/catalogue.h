// The profile catalogue: profiles.json, the output profiles every host
// offers under the same names.
#pragma once

#include <string>
#include <vector>

#include <duvizeziru/core/export.h>
#include <duvizeziru/muxer/encoder_tuning.h>

struct ZeCatalogueVideo {
  std::string codec;                     // the codec's library name ("h264")
  std::vector<std::string> resolutions;  // "WxH" or "auto"
  std::string defaultResolution;
  std::vector<std::string> frameRates;   // frames per second ("29.97") or "source"
  std::string defaultFrameRate;
  std::vector<int> bitrates;
  int defaultBitrate = 0;
  int profile = -99;  // encoder profile; -99 lets the encoder choose
  bool interlaced = false;
  ZeEncoderTuning tuning;  // "encoder": what a saved profile cannot store
};

struct ZeCatalogueAudio {
  std::string codec;
  std::vector<int> sampleRates;
  int defaultSampleRate = 0;
  std::vector<int> channels;
  int defaultChannels = 0;
  std::vector<int> bitrates;
  int defaultBitrate = 0;
  std::vector<std::string> sampleFormats;  // "s16", "flt", ...
};

struct ZeCatalogueProfile {
  std::string name;
  std::string title;
  std::string container;  // "mp4", "dvd", "dvd-scale", "vcd", "svcd", or an extension
  std::vector<std::string> extensions;  // file name extensions the container takes (".mp4")
  std::vector<std::string> defaultFor;  // extensions this profile is the default of
  std::vector<ZeCatalogueVideo> video;
  std::vector<ZeCatalogueAudio> audio;
  std::string pixelAspect;  // "4:3", "16:9" or "" (not set)
  std::string norm;         // "pal", "ntsc" or "" (not set)
  std::string unavailable;  // why the profile cannot be used, when it cannot
  std::string ffmpegEquivalent;
};

// Reads the catalogue; false with a message naming the file and the fault
// (also when an extension has two default profiles, or a profile is the
// default of an extension it does not take).
ZE_EXPORT bool ZeLoadCatalogue(const std::string& path, std::vector<ZeCatalogueProfile>& profiles,
                               std::string& error);

// Where the catalogue is read from when a host names none: the file
// DUVIZEZIRU_CATALOGUE names when it is set, else the one installed with
// this library (<libdir>/../share/duvizeziru/profiles.json) or, in a build
// tree, the copy the build puts beside it. When none is readable, the first
// place looked at (so that errors name it).
ZE_EXPORT std::string ZeDefaultCataloguePath();

ZE_EXPORT const ZeCatalogueProfile* ZeFindCatalogueProfile(const std::vector<ZeCatalogueProfile>& profiles,
                                                           const std::string& name);

// The extension of a file name, lower case with its dot (".mp4"); "" when the
// name has none (a leading dot starts a hidden name, not an extension).
ZE_EXPORT std::string ZeExtensionOf(const std::string& path);

ZE_EXPORT bool ZeProfileTakesExtension(const ZeCatalogueProfile& profile, const std::string& extension);

// The profile used for outputs of this extension when none is chosen; null
// when the extension has none.
ZE_EXPORT const ZeCatalogueProfile* ZeDefaultProfileFor(const std::vector<ZeCatalogueProfile>& profiles,
                                                        const std::string& extension);

// Extensions joined by spaces (".mpg .mpeg .vob").
ZE_EXPORT std::string ZeJoinExtensions(const std::vector<std::string>& extensions);
// Every extension that has a default profile, in catalogue order.
ZE_EXPORT std::vector<std::string> ZeDefaultExtensions(const std::vector<ZeCatalogueProfile>& profiles);

// The names of the profiles that can be used (all, or the audio-only ones),
// comma separated.
ZE_EXPORT std::string ZeCatalogueProfileNames(const std::vector<ZeCatalogueProfile>& profiles);
ZE_EXPORT std::string ZeAudioProfileNames(const std::vector<ZeCatalogueProfile>& profiles);

// The converter's profile catalogue: profiles.json, read once per run.
#pragma once

#include <string>
#include <vector>

struct CatalogueVideo {
  std::string codec;                     // the codec's library name ("h264")
  std::vector<std::string> resolutions;  // "WxH" or "auto"
  std::string defaultResolution;
  std::vector<std::string> frameRates;   // frames per second ("29.97") or "source"
  std::string defaultFrameRate;
  std::vector<int> bitrates;
  int defaultBitrate = 0;
  int profile = -99;  // encoder profile; -99 lets the encoder choose
  bool interlaced = false;
};

struct CatalogueAudio {
  std::string codec;
  std::vector<int> sampleRates;
  int defaultSampleRate = 0;
  std::vector<int> channels;
  int defaultChannels = 0;
  std::vector<int> bitrates;
  int defaultBitrate = 0;
  std::vector<std::string> sampleFormats;  // "s16", "flt", ...
};

struct CatalogueProfile {
  std::string name;
  std::string title;
  std::string container;  // "mp4", "dvd", "dvd-scale", "vcd", "svcd", or an extension
  std::vector<std::string> extensions;  // file name extensions the container takes (".mp4")
  std::vector<std::string> defaultFor;  // extensions this profile is the default of
  std::vector<CatalogueVideo> video;
  std::vector<CatalogueAudio> audio;
  std::string pixelAspect;  // "4:3", "16:9" or "" (not set)
  std::string norm;         // "pal", "ntsc" or "" (not set)
  std::string unavailable;  // why the profile cannot be used, when it cannot
  std::string ffmpegEquivalent;
};

// Reads the catalogue; false with a message naming the file and the fault
// (also when an extension has two default profiles, or a profile is the
// default of an extension it does not take).
bool LoadCatalogue(const std::string& path, std::vector<CatalogueProfile>& profiles,
                   std::string& error);

// Where the catalogue lives: beside the program, or in ../share/duvizeziru.
std::string FindCatalogue(const std::string& programPath);

const CatalogueProfile* FindProfile(const std::vector<CatalogueProfile>& profiles,
                                    const std::string& name);

// The extension of a file name, lower case with its dot (".mp4"); "" when the
// name has none (a leading dot starts a hidden name, not an extension).
std::string ExtensionOf(const std::string& path);

bool TakesExtension(const CatalogueProfile& profile, const std::string& extension);

// The profile used for outputs of this extension when none is chosen; null
// when the extension has none.
const CatalogueProfile* DefaultProfileFor(const std::vector<CatalogueProfile>& profiles,
                                          const std::string& extension);

// Extensions joined by spaces (".mpg .mpeg .vob").
std::string JoinExtensions(const std::vector<std::string>& extensions);
// Every extension that has a default profile, in catalogue order.
std::vector<std::string> DefaultExtensions(const std::vector<CatalogueProfile>& profiles);

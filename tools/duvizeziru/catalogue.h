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
  std::vector<CatalogueVideo> video;
  std::vector<CatalogueAudio> audio;
  std::string pixelAspect;  // "4:3", "16:9" or "" (not set)
  std::string norm;         // "pal", "ntsc" or "" (not set)
  std::string unavailable;  // why the profile cannot be used, when it cannot
  std::string ffmpegEquivalent;
};

// Reads the catalogue; false with a message naming the file and the fault.
bool LoadCatalogue(const std::string& path, std::vector<CatalogueProfile>& profiles,
                   std::string& error);

// Where the catalogue lives: beside the program, or in ../share/duvizeziru.
std::string FindCatalogue(const std::string& programPath);

const CatalogueProfile* FindProfile(const std::vector<CatalogueProfile>& profiles,
                                    const std::string& name);

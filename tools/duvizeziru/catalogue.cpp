/*
 * Reads the catalogue of conversion profiles from JSON and looks profiles up by name.
 * FindCatalogue() picks the path, LoadCatalogue() fills a vector from such a file, and
 * FindProfile() searches that vector. The reading helpers report a missing required key, a wrong
 * type or an empty list by throwing, which LoadCatalogue() turns into a false return with an error
 * text.
 */
#include "catalogue.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// A key set to null counts as absent; a value of the wrong type still throws.
template <class T>
T optional(const json& j, const char* key, T fallback) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? fallback : it->get<T>();
}

CatalogueVideo readVideo(const json& j) {
  CatalogueVideo v;
  v.codec = j.at("codec").get<std::string>();
  v.resolutions = j.at("resolutions").get<std::vector<std::string>>();
  // at(0) is evaluated even when a default is given, so an empty list throws either way;
  // resolutions, frame rates and bitrates each need an entry.
  v.defaultResolution = optional<std::string>(j, "default_resolution", v.resolutions.at(0));
  v.frameRates = j.at("frame_rates").get<std::vector<std::string>>();
  v.defaultFrameRate = optional<std::string>(j, "default_frame_rate", v.frameRates.at(0));
  v.bitrates = j.at("bitrates").get<std::vector<int>>();
  v.defaultBitrate = optional<int>(j, "default_bitrate", v.bitrates.at(0));
  v.profile = optional<int>(j, "h264_profile", -99);
  v.interlaced = optional<bool>(j, "interlaced", false);
  return v;
}

CatalogueAudio readAudio(const json& j) {
  CatalogueAudio a;
  a.codec = j.at("codec").get<std::string>();
  a.sampleRates = j.at("sample_rates").get<std::vector<int>>();
  a.defaultSampleRate = optional<int>(j, "default_sample_rate", a.sampleRates.at(0));
  a.channels = j.at("channels").get<std::vector<int>>();
  a.defaultChannels = optional<int>(j, "default_channels", a.channels.at(0));
  a.bitrates = j.at("bitrates").get<std::vector<int>>();
  a.defaultBitrate = optional<int>(j, "default_bitrate", a.bitrates.at(0));
  a.sampleFormats = optional<std::vector<std::string>>(j, "sample_formats", {"s16"});
  return a;
}

}  // namespace

bool LoadCatalogue(const std::string& path, std::vector<CatalogueProfile>& profiles,
                   std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the profile catalogue " + path;
    return false;
  }
  try {
    json doc = json::parse(in);
    for (const json& p : doc.at("profiles")) {
      CatalogueProfile profile;
      profile.name = p.at("name").get<std::string>();
      profile.title = optional<std::string>(p, "title", profile.name);
      profile.container = p.at("container").get<std::string>();
      if (p.contains("video"))
        for (const json& v : p["video"]) profile.video.push_back(readVideo(v));
      if (p.contains("audio"))
        for (const json& a : p["audio"]) profile.audio.push_back(readAudio(a));
      profile.pixelAspect = optional<std::string>(p, "pixel_aspect", "");
      profile.norm = optional<std::string>(p, "norm", "");
      profile.unavailable = optional<std::string>(p, "unavailable", "");
      profile.ffmpegEquivalent = optional<std::string>(p, "ffmpeg_equivalent", "");
      // Profiles are appended one by one, so those read before a damaged entry stay in the vector
      // when false is returned.
      profiles.push_back(std::move(profile));
    }
  } catch (const std::exception& e) {
    error = "the profile catalogue " + path + " is damaged: " + e.what();
    return false;
  }
  return true;
}

std::string FindCatalogue(const std::string& programPath) {
  std::string dir;
  char self[4096];
  // readlink() writes no terminator, hence the byte held back for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n > 0) {
    self[n] = '\0';
    dir = self;
  } else {
    dir = programPath;
  }
  size_t slash = dir.find_last_of('/');
  dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  // For /opt/x/bin/tool this tries /opt/x/bin/profiles.json, then
  // /opt/x/share/duvizeziru/profiles.json.
  for (const std::string& candidate :
       {dir + "/profiles.json", dir + "/../share/duvizeziru/profiles.json"}) {
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  // With neither readable, the path beside the program is still returned, which gives
  // LoadCatalogue() a name for its error.
  return dir + "/profiles.json";
}

// The pointer goes into the caller's vector and dangles once that reallocates; the first of equal
// names wins, and null means no match.
const CatalogueProfile* FindProfile(const std::vector<CatalogueProfile>& profiles,
                                    const std::string& name) {
  for (const CatalogueProfile& p : profiles) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

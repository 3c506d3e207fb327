/*
 * Reads the JSON catalogue of encoding profiles into plain structs and answers questions about
 * them. ZeLoadCatalogue parses the file, reads each entry by itself and then checks the file name
 * extensions across all profiles; an entry that can't be read stays in the list with the reason in
 * its unavailable field. The lookups afterwards are linear searches over the caller's vector, and
 * the pointers they return lead into it. Extensions are compared as lower-case text with a dot, so
 * a path should go through ZeExtensionOf before a lookup.
 */
#include <duvizeziru/catalogue/catalogue.h>

#include <ctype.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include <duvizeziru/profiles/muxer_context.h>

using nlohmann::json;

namespace {

// A missing key and an explicit null both give the fallback. A value of the wrong type still
// throws, which marks the profile as damaged.
template <class T>
T optional(const json& j, const char* key, T fallback) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? fallback : it->get<T>();
}

// The encoder's tuning: present, it replaces the stored settings' fixed
// group of pictures and constant-rate buffer.
ZeEncoderTuning readTuning(const json& j) {
  ZeEncoderTuning t;
  auto it = j.find("encoder");
  if (it == j.end() || it->is_null()) return t;
  // Set as soon as the encoder object is there, even an empty one; without that object the default
  // tuning is returned above.
  t.tuned = true;
  t.preset = optional<std::string>(*it, "preset", "");
  t.maxKeyframeSeconds = optional<double>(*it, "max_keyframe_seconds", 0);
  std::string rate = optional<std::string>(*it, "rate_control", "average");
  // A misspelt word is refused instead of falling back to a default, so the profile becomes
  // unavailable with this text as the reason.
  if (rate != "average" && rate != "constant")
    throw std::runtime_error("rate_control is \"average\" or \"constant\", not \"" + rate + "\"");
  t.averageBitrate = rate == "average";
  std::string speed = optional<std::string>(*it, "speed", "");
  // Asked only when a speed is named; otherwise t.speed keeps its initial value.
  if (!speed.empty() && !ZeEncoderSpeedByName(speed, &t.speed))
    throw std::runtime_error("speed is one of fastest, fast, medium, slow, slowest, not \"" + speed + "\"");
  return t;
}

// Keys read with at are required, and a missing one throws. Each default falls back to the first
// entry of its list. That first entry is fetched before the fallback is needed, so an empty list
// throws even when the catalogue names a default.
ZeCatalogueVideo readVideo(const json& j) {
  ZeCatalogueVideo v;
  v.codec = j.at("codec").get<std::string>();
  v.resolutions = j.at("resolutions").get<std::vector<std::string>>();
  v.defaultResolution = optional<std::string>(j, "default_resolution", v.resolutions.at(0));
  v.frameRates = j.at("frame_rates").get<std::vector<std::string>>();
  v.defaultFrameRate = optional<std::string>(j, "default_frame_rate", v.frameRates.at(0));
  v.bitrates = j.at("bitrates").get<std::vector<int>>();
  v.defaultBitrate = optional<int>(j, "default_bitrate", v.bitrates.at(0));
  v.profile = optional<int>(j, "h264_profile", -99);
  v.interlaced = optional<bool>(j, "interlaced", false);
  v.tuning = readTuning(j);
  return v;
}

// Follows readVideo's rules for required keys, defaults and empty lists; only the sample formats
// may be left out, and then 16-bit is the one choice.
ZeCatalogueAudio readAudio(const json& j) {
  ZeCatalogueAudio a;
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

std::string lowerCase(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of non-ASCII text can be where char is signed.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// Extensions compare without case; each is kept with its dot.
std::vector<std::string> readExtensions(const json& j, const char* key) {
  std::vector<std::string> extensions = optional<std::vector<std::string>>(j, key, {});
  // ".MP4" becomes ".mp4", while "mp4" and "." become an empty string. That empty string marks a
  // malformed entry for checkExtensions to find.
  for (std::string& e : extensions) e = e.size() > 1 && e[0] == '.' ? lowerCase(e) : "";
  return extensions;
}

// The name must already be set, as the title falls back to it. When something here throws, the
// fields read so far stay in the profile.
void readProfile(const json& p, ZeCatalogueProfile& profile) {
  profile.title = optional<std::string>(p, "title", profile.name);
  profile.container = p.at("container").get<std::string>();
  profile.extensions = readExtensions(p, "extensions");
  profile.defaultFor = readExtensions(p, "default_for");
  // The check comes first because p is const, and indexing a const JSON object with a missing key
  // is undefined.
  if (p.contains("video"))
    for (const json& v : p["video"]) profile.video.push_back(readVideo(v));
  if (p.contains("audio"))
    for (const json& a : p["audio"]) profile.audio.push_back(readAudio(a));
  profile.pixelAspect = optional<std::string>(p, "pixel_aspect", "");
  profile.norm = optional<std::string>(p, "norm", "");
  profile.unavailable = optional<std::string>(p, "unavailable", "");
  profile.ffmpegEquivalent = optional<std::string>(p, "ffmpeg_equivalent", "");
}

// A profile holds a fixed number of encoder choices of each kind.
std::string overfullReason(const ZeCatalogueProfile& profile) {
  const size_t most = ZE_MAX_CODECS_PER_KIND;
  for (const auto& kind : {std::make_pair("video", profile.video.size()), std::make_pair("audio", profile.audio.size())}) {
    if (kind.second > most)
      return "it lists " + std::to_string(kind.second) + " " + kind.first + " encoders; a profile holds at most " +
             std::to_string(most);
  }
  return "";
}

// Every profile names the extensions it takes; each extension has at most one
// default, and only among the profiles that take it.
bool checkExtensions(const std::vector<ZeCatalogueProfile>& profiles, std::string& fault) {
  // Maps each extension to the profile that first claimed it as default.
  std::map<std::string, std::string> owner;
  for (const ZeCatalogueProfile& p : profiles) {
    // A profile that cannot run is not chosen by its extensions either.
    if (!p.unavailable.empty() && p.extensions.empty()) continue;
    // Catches both an empty list and a malformed extension that readExtensions blanked out.
    if (p.extensions.empty() || std::count(p.extensions.begin(), p.extensions.end(), "")) {
      fault = "profile " + p.name + " lists no file name extensions";
      return false;
    }
    for (const std::string& e : p.defaultFor) {
      if (!ZeProfileTakesExtension(p, e)) {
        fault = "profile " + p.name + " is the default of " + e + " but does not take it";
        return false;
      }
      // emplace leaves an existing entry alone and returns it, which is how the message can name
      // both profiles. The same extension listed twice in one profile's defaults fails too.
      auto inserted = owner.emplace(e, p.name);
      if (!inserted.second) {
        fault = e + " has two default profiles, " + inserted.first->second + " and " + p.name;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Appends to profiles without clearing it, and may leave entries there when it returns false. The
// extension check covers the whole vector, including what it held before the call.
bool ZeLoadCatalogue(const std::string& path, std::vector<ZeCatalogueProfile>& profiles,
                   std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the profile catalogue " + path;
    return false;
  }
  try {
    json doc = json::parse(in);
    for (const json& p : doc.at("profiles")) {
      ZeCatalogueProfile profile;
      // Read outside the inner try: an entry without a name could not be reported on its own, so
      // it fails the whole catalogue.
      profile.name = p.at("name").get<std::string>();
      try {
        readProfile(p, profile);
      } catch (const std::exception& e) {
        // A damaged entry costs its own profile, named with the reason, not
        // the whole catalogue.
        profile.unavailable = std::string("its catalogue entry is damaged: ") + e.what();
      }
      // Runs only when no reason is set yet, so an earlier one, such as a damaged entry, is not
      // overwritten.
      if (profile.unavailable.empty()) profile.unavailable = overfullReason(profile);
      profiles.push_back(std::move(profile));
    }
  } catch (const std::exception& e) {
    error = "the profile catalogue " + path + " is damaged: " + e.what();
    return false;
  }
  std::string fault;
  if (!checkExtensions(profiles, fault)) {
    error = "the profile catalogue " + path + " is damaged: " + fault;
    return false;
  }
  return true;
}

// The folder this library's own file is in: the installed tree and the
// build tree both place the catalogue relative to it.
static std::string libraryFolder() {
  Dl_info info;
  // Looks up which loaded file holds the address of a function defined here; dladdr returns 0 on
  // failure, and the current folder is used then.
  if (dladdr(reinterpret_cast<void*>(&ZeDefaultCataloguePath), &info) == 0 || !info.dli_fname) return ".";
  std::string file = info.dli_fname;
  size_t slash = file.find_last_of('/');
  // "/usr/lib/libx.so" gives "/usr/lib". A file directly under the root gives an empty string,
  // which still works because callers add a slash first.
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

std::string ZeDefaultCataloguePath() {
  const char* chosen = getenv("DUVIZEZIRU_CATALOGUE");
  // The environment variable wins without a check that the file exists, so a wrong path shows up
  // as an error in ZeLoadCatalogue and not as a silent switch to another catalogue.
  if (chosen && *chosen) return chosen;
  std::string dir = libraryFolder();
  const std::string candidates[] = {
      dir + "/" ZE_DATADIR_FROM_LIBDIR "/duvizeziru/profiles.json",
      // The build tree: the library at its top, programs and tests one below.
      dir + "/share/duvizeziru/profiles.json",
      dir + "/../share/duvizeziru/profiles.json",
  };
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  // With no readable candidate, the installed location is returned, so that the load error names
  // it.
  return candidates[0];
}

// The name must match exactly, including case. The pointer leads into the vector and is invalid
// once the vector grows.
const ZeCatalogueProfile* ZeFindCatalogueProfile(const std::vector<ZeCatalogueProfile>& profiles,
                                    const std::string& name) {
  for (const ZeCatalogueProfile& p : profiles) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::string ZeExtensionOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  // The dot must come after the first character of the file name. "/a/Film.MKV" gives ".mkv",
  // while "/a.b/film" and "/a/.hidden" give an empty string.
  if (dot == std::string::npos || dot <= nameStart) return "";
  return lowerCase(path.substr(dot));
}

// An exact comparison, so extension has to be in lower case and start with its dot, as
// ZeExtensionOf returns it.
bool ZeProfileTakesExtension(const ZeCatalogueProfile& profile, const std::string& extension) {
  return std::find(profile.extensions.begin(), profile.extensions.end(), extension) !=
         profile.extensions.end();
}

// The first match is enough, because loading rejects two checked profiles that claim one
// extension. The profile found may still be unavailable, so look at that field before using it.
const ZeCatalogueProfile* ZeDefaultProfileFor(const std::vector<ZeCatalogueProfile>& profiles,
                                          const std::string& extension) {
  for (const ZeCatalogueProfile& p : profiles) {
    if (std::find(p.defaultFor.begin(), p.defaultFor.end(), extension) != p.defaultFor.end())
      return &p;
  }
  return nullptr;
}

std::string ZeJoinExtensions(const std::vector<std::string>& extensions) {
  std::string joined;
  for (const std::string& e : extensions) joined += (joined.empty() ? "" : " ") + e;
  return joined;
}

// Gathers the defaults in catalogue order, including those of unavailable profiles.
std::vector<std::string> ZeDefaultExtensions(const std::vector<ZeCatalogueProfile>& profiles) {
  std::vector<std::string> all;
  for (const ZeCatalogueProfile& p : profiles) all.insert(all.end(), p.defaultFor.begin(), p.defaultFor.end());
  return all;
}

namespace {

// Leaves out unavailable profiles before keep is asked, so the lists name only profiles without a
// recorded obstacle.
template <class Keep>
std::string joinNames(const std::vector<ZeCatalogueProfile>& profiles, Keep keep) {
  std::string names;
  for (const ZeCatalogueProfile& p : profiles) {
    if (p.unavailable.empty() && keep(p)) names += (names.empty() ? "" : ", ") + p.name;
  }
  return names;
}

}  // namespace

std::string ZeCatalogueProfileNames(const std::vector<ZeCatalogueProfile>& profiles) {
  return joinNames(profiles, [](const ZeCatalogueProfile&) { return true; });
}

std::string ZeAudioProfileNames(const std::vector<ZeCatalogueProfile>& profiles) {
  // A profile with neither kind of encoder is not counted as an audio profile.
  return joinNames(profiles, [](const ZeCatalogueProfile& p) { return p.video.empty() && !p.audio.empty(); });
}

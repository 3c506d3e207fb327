#include "profile_source.h"

#include <stdio.h>

#include <duvizeziru/profiles/muxer_context.h>

#include "profile_builder.h"

std::string ProfileNames(const std::vector<CatalogueProfile>& profiles) {
  std::string names;
  for (const CatalogueProfile& p : profiles) {
    if (!p.unavailable.empty()) continue;
    names += (names.empty() ? "" : ", ") + p.name;
  }
  return names;
}

std::string AudioProfileNames(const CommandContext& context) {
  std::vector<CatalogueProfile> profiles;
  std::string error;
  if (!LoadCatalogue(context.cataloguePath, profiles, error)) return "";
  std::string names;
  for (const CatalogueProfile& p : profiles) {
    if (p.video.empty() && !p.audio.empty() && p.unavailable.empty())
      names += (names.empty() ? "" : ", ") + p.name;
  }
  return names;
}

std::unique_ptr<CZeMuxerContext> LoadProfileBlob(const std::string& path, std::string& error) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read the profile blob " + path;
    return nullptr;
  }
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0 && bytes.size() < (64u << 20))
    bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  std::unique_ptr<CZeMuxerContext> profile(new CZeMuxerContext(ZE_MUXER_MP4, 0, 0));
  if (bytes.empty() || profile->loadData(bytes.data(), static_cast<int>(bytes.size())) <= 0) {
    error = path + " is not a profile blob (or it is damaged)";
    return nullptr;
  }
  return profile;
}

std::unique_ptr<CZeMuxerContext> ProfileFromOptions(const CliOptions& options,
                                                    const CommandContext& context,
                                                    std::string& error) {
  if (options.has("--profile") && options.has("--profile-blob")) {
    error = "give --profile or --profile-blob, not both";
    return nullptr;
  }
  if (options.has("--profile-blob")) return LoadProfileBlob(options.get("--profile-blob"), error);
  std::vector<CatalogueProfile> profiles;
  if (!LoadCatalogue(context.cataloguePath, profiles, error)) return nullptr;
  std::string name = options.get("--profile", "mp4-h264-aac");
  const CatalogueProfile* entry = FindProfile(profiles, name);
  if (!entry) {
    error = "unknown profile '" + name + "'; profiles: " + ProfileNames(profiles);
    return nullptr;
  }
  std::string why = ProfileUnavailableReason(*entry);
  if (!why.empty()) {
    error = "profile " + name + " cannot run here: " + why;
    return nullptr;
  }
  return std::unique_ptr<CZeMuxerContext>(BuildProfile(*entry, error));
}

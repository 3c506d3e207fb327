#include "profile_source.h"

#include <stdio.h>

#include <algorithm>

#include <duvizeziru/core/text.h>
#include <duvizeziru/profiles/muxer_context.h>

#include <duvizeziru/catalogue/profile_builder.h>

std::string AudioProfileNames(const CommandContext& context) {
  std::vector<ZeCatalogueProfile> profiles;
  std::string error;
  if (!ZeLoadCatalogue(context.cataloguePath, profiles, error)) return "";
  return ZeAudioProfileNames(profiles);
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

namespace {

ChosenProfile refusal(ChosenProfile chosen, int status, const std::string& error) {
  chosen.profile.reset();
  chosen.status = status;
  chosen.error = error;
  return chosen;
}

// The extensions of every catalogue profile writing the blob's container; the
// library's own when the catalogue has none.
std::vector<std::string> blobExtensions(const std::vector<ZeCatalogueProfile>& profiles,
                                        const CZeMuxerContext& blob) {
  std::vector<std::string> extensions;
  for (const ZeCatalogueProfile& p : profiles) {
    if (ZeMuxerByName(p.container) != static_cast<int>(blob.getMuxerID())) continue;
    for (const std::string& e : p.extensions)
      if (std::find(extensions.begin(), extensions.end(), e) == extensions.end()) extensions.push_back(e);
  }
  if (extensions.empty()) extensions.push_back(ZeExtensionOf(ZeUtf16ToUtf8(blob.getMuxerExtension())));
  return extensions;
}

// The catalogue entry asked for, or the default of the output's extension.
const ZeCatalogueProfile* catalogueEntry(const CliOptions& options,
                                       const std::vector<ZeCatalogueProfile>& profiles,
                                       const std::string& outputPath, ChosenProfile& chosen) {
  std::string extension = ZeExtensionOf(outputPath);
  if (options.has("--profile")) {
    chosen.name = options.get("--profile");
    const ZeCatalogueProfile* entry = ZeFindCatalogueProfile(profiles, chosen.name);
    if (!entry)
      chosen = refusal(std::move(chosen), kExitUsage,
                       "unknown profile '" + chosen.name + "'; profiles: " + ZeCatalogueProfileNames(profiles));
    return entry;
  }
  if (outputPath.empty()) {
    chosen = refusal(std::move(chosen), kExitUsage, "give --profile NAME or --profile-blob FILE");
    return nullptr;
  }
  const ZeCatalogueProfile* entry = ZeDefaultProfileFor(profiles, extension);
  if (entry) {
    chosen.name = entry->name;
    return entry;
  }
  std::string shown = extension.empty() ? "'" + outputPath + "' has no extension" :
                                          "no profile writes " + extension + " files";
  chosen = refusal(std::move(chosen), kExitUsage,
                   shown + ": give --profile NAME, or end the output name with one of " +
                       ZeJoinExtensions(ZeDefaultExtensions(profiles)));
  return nullptr;
}

}  // namespace

ChosenProfile ChooseProfile(const CliOptions& options, const CommandContext& context,
                            const std::string& outputPath) {
  ChosenProfile chosen;
  if (options.has("--profile") && options.has("--profile-blob"))
    return refusal(std::move(chosen), kExitUsage, "give --profile or --profile-blob, not both");
  std::vector<ZeCatalogueProfile> profiles;
  std::string error;
  bool catalogued = ZeLoadCatalogue(context.cataloguePath, profiles, error);
  if (options.has("--profile-blob")) {
    chosen.name = options.get("--profile-blob");
    chosen.profile = LoadProfileBlob(chosen.name, error);
    if (!chosen.profile) return refusal(std::move(chosen), kExitFailed, error);
    chosen.extensions = blobExtensions(profiles, *chosen.profile);
  } else {
    if (!catalogued) return refusal(std::move(chosen), kExitFailed, error);
    const ZeCatalogueProfile* entry = catalogueEntry(options, profiles, outputPath, chosen);
    if (!entry) return chosen;
    std::string why = ZeProfileUnavailableReason(*entry);
    if (!why.empty())
      return refusal(std::move(chosen), kExitFailed, "profile " + entry->name + " cannot run here: " + why);
    chosen.profile.reset(ZeBuildProfile(*entry, error));
    if (!chosen.profile) return refusal(std::move(chosen), kExitFailed, error);
    chosen.extensions = entry->extensions;
  }
  std::string extension = ZeExtensionOf(outputPath);
  if (!extension.empty() &&
      std::find(chosen.extensions.begin(), chosen.extensions.end(), extension) == chosen.extensions.end())
    return refusal(std::move(chosen), kExitUsage,
                   "profile " + chosen.name + " writes " + ZeJoinExtensions(chosen.extensions) +
                       " files, not " + extension + "; name the output accordingly or choose another profile");
  return chosen;
}

/*
 * Finds the profile for a conversion from the command's options and the output path.
 * ChooseProfile() rejects contradictory or missing choices, reads a blob file if one was named,
 * and leaves the choice itself to ZeChooseProfile(). Failures leave through refusal(), so a null
 * profile comes with an exit status and a message.
 */
#include "profile_source.h"

#include <stdio.h>

#include <algorithm>

#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/profiles/muxer_context.h>

std::unique_ptr<CZeMuxerContext> LoadProfileBlob(const std::string& path, std::string& error) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read the profile blob " + path;
    return nullptr;
  }
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  size_t n;
  // Reading stops once 64 MiB are held, which also keeps the size within the int that loadData()
  // takes.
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

// Drops the profile but keeps the name already chosen.
ChosenProfile refusal(ChosenProfile chosen, int status, const std::string& error) {
  chosen.profile.reset();
  chosen.status = status;
  chosen.error = error;
  return chosen;
}

// A refused choice counts as a usage error, other failures as a failed run.
int exitStatusOf(ZeConversionStatus status) { return status == ZeConversionStatus::Refused ? kExitUsage : kExitFailed; }

}  // namespace

ChosenProfile ChooseProfile(const CliOptions& options, const CommandContext& context,
                            const std::string& outputPath) {
  ChosenProfile chosen;
  if (options.has("--profile") && options.has("--profile-blob"))
    return refusal(std::move(chosen), kExitUsage, "give --profile or --profile-blob, not both");
  std::unique_ptr<CZeMuxerContext> blob;
  std::string error;
  if (options.has("--profile-blob")) {
    chosen.name = options.get("--profile-blob");
    blob = LoadProfileBlob(chosen.name, error);
    if (!blob) return refusal(std::move(chosen), kExitFailed, error);
  } else if (!options.has("--profile") && outputPath.empty()) {
    // A damaged catalogue is told first, as for every other choice.
    std::vector<ZeCatalogueProfile> profiles;
    // The list is loaded only to bring out a catalogue error and is then dropped.
    if (!ZeLoadCatalogue(context.cataloguePath, profiles, error)) return refusal(std::move(chosen), kExitFailed, error);
    return refusal(std::move(chosen), kExitUsage, "give --profile NAME or --profile-blob FILE");
  }
  // Without --profile the name passed is empty. The blob is lent as a plain pointer and stays
  // owned here until the function returns.
  ZeChosenProfile found = ZeChooseProfile(context.cataloguePath, options.get("--profile"), blob.get(),
                                          chosen.name, outputPath);
  chosen.name = found.name;
  chosen.profile = std::move(found.profile);
  chosen.extensions = std::move(found.extensions);
  if (!chosen.profile) return refusal(std::move(chosen), exitStatusOf(found.status), found.error);
  return chosen;
}

/*
 * Settles the profile a conversion runs with, along with the file extensions it may write and its
 * encoder tuning. A profile handed in by the caller is cloned; otherwise a catalogue entry is
 * found by name, or by the output's extension, and built. Both ways end in the same check that the
 * output's extension suits the profile. Failures pass through refusal, which leaves a result
 * without a profile but with a status and a message. The catalogue is loaded in both cases, yet
 * only the second one depends on it.
 */
#include <algorithm>

#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

namespace {

// Takes the result by value, so what was settled before the failure, such as the name, stays in
// it. Refused is used where the request itself does not fit, Failed where a fitting request cannot
// be carried out.
ZeChosenProfile refusal(ZeChosenProfile chosen, ZeConversionStatus status, const std::string& error) {
  chosen.profile.reset();
  chosen.status = status;
  chosen.error = error;
  return chosen;
}

// The extensions of every catalogue profile writing the given profile's
// container; the library's own when the catalogue has none.
std::vector<std::string> containerExtensions(const std::vector<ZeCatalogueProfile>& profiles,
                                             const CZeMuxerContext& given) {
  std::vector<std::string> extensions;
  for (const ZeCatalogueProfile& p : profiles) {
    // Entries are matched by container id, not by name, so differently named profiles of one
    // container all contribute.
    if (ZeMuxerByName(p.container) != static_cast<int>(given.getMuxerID())) continue;
    // Duplicates are dropped and the first-seen order is kept: entries listing a, b and b, c give
    // a, b, c.
    for (const std::string& e : p.extensions)
      if (std::find(extensions.begin(), extensions.end(), e) == extensions.end()) extensions.push_back(e);
  }
  // Keeps the list from being empty, which matters because the caller's check would otherwise turn
  // down every output name that has an extension.
  if (extensions.empty()) extensions.push_back(ZeExtensionOf(ZeUtf16ToUtf8(given.getMuxerExtension())));
  return extensions;
}

// The tuning of the entry's video encoder that the profile chose.
ZeEncoderTuning tuningOf(const ZeCatalogueProfile& entry, const CZeMuxerContext& profile) {
  CZeEncodecContext* video = profile.getUsedVideoCodec();
  // A profile without a video encoder has nothing to tune and gets the defaults.
  if (!video) return ZeEncoderTuning();
  // The first entry with the same codec id wins; a codec the entry does not list gets the default
  // tuning.
  for (const ZeCatalogueVideo& v : entry.video)
    if (ZeCodecByName(v.codec) == video->getCodecID()) return v.tuning;
  return ZeEncoderTuning();
}

// A saved profile keeps the name of the catalogue entry it was made from;
// that entry's tuning applies to it, so that both convert alike.
ZeEncoderTuning tuningOfGiven(const std::vector<ZeCatalogueProfile>& profiles, const CZeMuxerContext& given) {
  const ZeWChar* name = given.getMuxerLongName();
  const ZeCatalogueProfile* entry = name ? ZeFindCatalogueProfile(profiles, ZeUtf16ToUtf8(name)) : nullptr;
  // The name alone is not enough: a profile can bear an entry's name and yet write another
  // container, and then that entry's tuning is not for it.
  if (!entry || ZeMuxerByName(entry->container) != static_cast<int>(given.getMuxerID())) return ZeEncoderTuning();
  return tuningOf(*entry, given);
}

// The catalogue entry asked for, or the default of the output's extension.
const ZeCatalogueProfile* catalogueEntry(const std::vector<ZeCatalogueProfile>& profiles,
                                         const std::string& profileName, const std::string& outputPath,
                                         ZeChosenProfile& chosen) {
  // A given name takes precedence over the output's extension. It is stored before the lookup so
  // that a refusal carries it too. A null return means chosen already holds the refusal, and the
  // caller hands it back as it is.
  if (!profileName.empty()) {
    chosen.name = profileName;
    const ZeCatalogueProfile* entry = ZeFindCatalogueProfile(profiles, profileName);
    if (!entry)
      chosen = refusal(std::move(chosen), ZeConversionStatus::Refused,
                       "unknown profile '" + profileName + "'; profiles: " + ZeCatalogueProfileNames(profiles));
    return entry;
  }
  std::string extension = ZeExtensionOf(outputPath);
  const ZeCatalogueProfile* entry = ZeDefaultProfileFor(profiles, extension);
  if (entry) {
    chosen.name = entry->name;
    return entry;
  }
  // Two different causes share this refusal: an output name without an extension, and an extension
  // that is no profile's default.
  std::string shown = extension.empty() ? "'" + outputPath + "' has no extension" :
                                          "no profile writes " + extension + " files";
  chosen = refusal(std::move(chosen), ZeConversionStatus::Refused,
                   shown + ": give --profile NAME, or end the output name with one of " +
                       ZeJoinExtensions(ZeDefaultExtensions(profiles)));
  return nullptr;
}

}  // namespace

ZeChosenProfile ZeChooseProfile(const std::string& cataloguePath, const std::string& profileName,
                                const CZeMuxerContext* given, const std::string& givenName,
                                const std::string& outputPath) {
  ZeChosenProfile chosen;
  std::vector<ZeCatalogueProfile> profiles;
  std::string error;
  // The result is kept instead of acted on at once, because a given profile can go on without a
  // catalogue.
  bool catalogued = ZeLoadCatalogue(cataloguePath.empty() ? ZeDefaultCataloguePath() : cataloguePath,
                                    profiles, error);
  if (given) {
    chosen.name = givenName;
    // The result owns a clone, so the caller's profile is neither changed nor taken over.
    chosen.profile.reset(given->clone());
    chosen.extensions = containerExtensions(profiles, *given);
    chosen.tuning = tuningOfGiven(profiles, *given);
  } else {
    if (!catalogued) return refusal(std::move(chosen), ZeConversionStatus::Failed, error);
    const ZeCatalogueProfile* entry = catalogueEntry(profiles, profileName, outputPath, chosen);
    if (!entry) return chosen;
    // Asked before building, so that the message can name the profile and the reason it cannot
    // run.
    std::string why = ZeProfileUnavailableReason(*entry);
    if (!why.empty())
      return refusal(std::move(chosen), ZeConversionStatus::Failed,
                     "profile " + entry->name + " cannot run here: " + why);
    chosen.profile.reset(ZeBuildProfile(*entry, error));
    if (!chosen.profile) return refusal(std::move(chosen), ZeConversionStatus::Failed, error);
    chosen.extensions = entry->extensions;
    // Has to follow the build: the tuning is looked up by the video codec of the finished profile.
    chosen.tuning = tuningOf(*entry, *chosen.profile);
  }
  // An output name without an extension skips this check, so a named or given profile can write to
  // one.
  std::string extension = ZeExtensionOf(outputPath);
  if (!extension.empty() &&
      std::find(chosen.extensions.begin(), chosen.extensions.end(), extension) == chosen.extensions.end())
    return refusal(std::move(chosen), ZeConversionStatus::Refused,
                   "profile " + chosen.name + " writes " + ZeJoinExtensions(chosen.extensions) +
                       " files, not " + extension + "; name the output accordingly or choose another profile");
  return chosen;
}

/*
 * Lists the catalogue's output profiles, stores one as a blob, and shows what a blob holds.
 * CmdProfiles builds catalogue entries into muxer contexts to describe them, and CmdProfile either
 * builds one and saves its bytes or loads one back from a file. Both kinds of context go through
 * profileJson, so a listed profile and a shown blob have the same JSON shape. Failures travel as a
 * false or null result with the reason in an error string, which the commands turn into an exit
 * status through Fail.
 */
#include <stdio.h>

#include <nlohmann/json.hpp>

#include <duvizeziru/catalogue/profile_builder.h>
#include <duvizeziru/conversion/output_target.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "commands.h"
#include "options.h"
#include "profile_source.h"

using nlohmann::json;

namespace {

// A null string becomes an empty one, so a getter's result can go straight into JSON or printf.
std::string text(const ZeWChar* s) { return s ? ZeUtf16ToUtf8(s) : std::string(); }

// Gathers the offered values by index up to the context's own counts, then adds the choice under
// "chosen". Lists start as arrays, so one with nothing to offer prints as [].
json videoJson(CZeEncodecContext& c) {
  json j = {{"codec", text(c.getCodecName())}};
  json sizes = json::array(), rates = json::array(), bitrates = json::array();
  for (int i = 0; i < c.getSupportResolutionCount(); ++i) sizes.push_back(text(c.getSupportResolutionName(i)));
  for (int i = 0; i < c.getSupportFramerateCount(); ++i) rates.push_back(text(c.getSupportFrameRateName(i)));
  for (int i = 0; i < c.getSupportBitrateCount(); ++i) bitrates.push_back(c.getSupportBitrate(i));
  j["resolutions"] = sizes;
  j["frame_rates"] = rates;
  j["bitrates"] = bitrates;
  // A negative index means no resolution is chosen: it must not reach the getters, so the name
  // becomes "" and both sizes 0. The frame rate's index is guarded the same way.
  int r = c.getUsedResolutionIndex();
  // The JSON library makes an object of a list whose elements are all pairs starting with a
  // string. The two numbers of frame_duration are no such pairs, so they become an array: {1, 25}
  // prints as [1, 25].
  j["chosen"] = {{"resolution", r >= 0 ? text(c.getSupportResolutionName(r)) : ""},
                 {"width", r >= 0 ? c.getSupportResolutionWidth(r) : 0},
                 {"height", r >= 0 ? c.getSupportResolutionHeight(r) : 0},
                 {"frame_rate", c.getUsedFramerateIndex() >= 0
                                    ? text(c.getSupportFrameRateName(c.getUsedFramerateIndex()))
                                    : ""},
                 {"frame_duration", {c.getUsedFramerateNum(), c.getUsedFramerateDen()}},
                 {"bitrate", c.getUsedBitrate()}};
  return j;
}

json audioJson(CZeEncodecContext& c) {
  json j = {{"codec", text(c.getCodecName())}};
  json rates = json::array(), channels = json::array(), bitrates = json::array(), formats = json::array();
  for (int i = 0; i < c.getSupportSamplerateCount(); ++i) rates.push_back(c.getSupportSamplerate(i));
  for (int i = 0; i < c.getSupportChannelCount(); ++i) channels.push_back(c.getSupportChannel(i));
  for (int i = 0; i < c.getSupportBitrateCount(); ++i) bitrates.push_back(c.getSupportBitrate(i));
  for (int i = 0; i < c.getSupportSampleFormatCount(); ++i) formats.push_back(c.getSupportSampleFormat(i));
  j["sample_rates"] = rates;
  j["channels"] = channels;
  j["bitrates"] = bitrates;
  j["sample_formats"] = formats;
  // These getters return the values themselves and not indexes into the lists above, so no test
  // for a negative index is needed.
  j["chosen"] = {{"sample_rate", c.getUsedSamplerate()},
                 {"channels", c.getUsedChannel()},
                 {"bitrate", c.getUsedBitrate()}};
  return j;
}

// Starts "video" and "audio" as empty arrays, so a profile lacking one kind still has its key. The
// contexts are dereferenced unchecked: an index below the count must give a codec.
json profileJson(CZeMuxerContext& p) {
  json j = {{"name", text(p.getMuxerLongName())},
            {"title", text(p.getMuxerDesc())},
            {"container", text(p.getMuxerName())},
            {"extension", text(p.getMuxerExtension())},
            {"container_id", static_cast<int>(p.getMuxerID())},
            {"video", json::array()},
            {"audio", json::array()}};
  for (int i = 0; i < p.getSupportVideoCodecCount(); ++i) j["video"].push_back(videoJson(*p.getVideoCodec(i)));
  for (int i = 0; i < p.getSupportAudioCodecCount(); ++i) j["audio"].push_back(audioJson(*p.getAudioCodec(i)));
  // An index into the "video" array above, which is filled in the library's order; sorting or
  // filtering that array would make the index point at another codec.
  j["chosen_video"] = p.getUsedVideoCodecIndex();
  j["chosen_audio"] = p.getUsedAudioCodecIndex();
  return j;
}

void printProfile(CZeMuxerContext& p) {
  printf("%s: %s\n  container: %s (%s)\n", text(p.getMuxerLongName()).c_str(),
         text(p.getMuxerDesc()).c_str(), text(p.getMuxerName()).c_str(),
         text(p.getMuxerExtension()).c_str());
  // A profile without video or audio in use gives null here and prints no block for it.
  for (CZeEncodecContext* c : {p.getUsedVideoCodec(), p.getUsedAudioCodec()}) {
    if (!c) continue;
    std::string desc = text(c->getCodecDesci());
    // Indents the later lines of the description. The step of 3 passes the newline and the two
    // spaces just put in: in "a\nb" the newline at 1 is replaced and the search goes on at 4, on
    // the b. Searching again from 1 would find the same newline for ever.
    for (size_t pos = 0; (pos = desc.find('\n', pos)) != std::string::npos; pos += 3) desc.replace(pos, 1, "\n  ");
    printf("  %s\n", desc.c_str());
  }
}

// A blob replaces the file of that name only once it is wholly written.
bool writeBlob(const std::string& path, const void* data, int size, std::string& error) {
  CZeOutputTarget target(path);
  // Nothing is opened unless both steps succeed, and each leaves its reason in error. The list is
  // empty because a blob is made from the catalogue, with no input file to protect.
  if (!target.check({}, error) || !target.prepare(error)) return false;
  FILE* f = fopen(target.writePath().c_str(), "wb");
  bool ok = f && fwrite(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  // Buffered bytes may reach the disk only at fclose, so a full disk can show up here first. The
  // file is closed even after a short write, and ok never turns back to true.
  if (f && fclose(f) != 0) ok = false;
  if (!ok) {
    error = "cannot write " + path;
    return false;
  }
  return target.commit(error);
}

}  // namespace

int CmdProfiles(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, {}, {"--json"});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  std::vector<ZeCatalogueProfile> profiles;
  std::string error;
  if (!ZeLoadCatalogue(c.cataloguePath, profiles, error)) return Fail(kExitFailed, error);
  json all = json::array();
  for (const ZeCatalogueProfile& entry : profiles) {
    std::string why = ZeProfileUnavailableReason(entry);
    // The build is skipped only when the profile cannot run and the catalogue entry itself says
    // so. An entry that cannot run for another reason is still built, so its JSON can give the
    // codecs.
    std::unique_ptr<CZeMuxerContext> p(why.empty() || entry.unavailable.empty() ? ZeBuildProfile(entry, error) : nullptr);
    if (o.has("--json")) {
      // Without a built profile the entry still appears, with its name and title only; a failed
      // build does not end the listing.
      json j = p ? profileJson(*p) : json{{"name", entry.name}, {"title", entry.title}};
      j["available"] = why.empty();
      if (!why.empty()) j["unavailable_reason"] = why;
      if (!entry.ffmpegEquivalent.empty()) j["ffmpeg_equivalent"] = entry.ffmpegEquivalent;
      all.push_back(j);
    } else {
      // The joined text is a temporary, but it lives until printf returns, so its c_str() stays
      // valid for the call.
      printf("  %-16s %s%s\n", entry.name.c_str(), entry.title.c_str(),
             why.empty() ? "" : ("  [cannot run here: " + why + "]").c_str());
    }
  }
  if (o.has("--json")) printf("%s\n", all.dump(2).c_str());
  return kExitOk;
}

int CmdProfile(CommandContext& c) {
  // --crf and --quality-mode are accepted by the parser only so that the test below can refuse
  // them with a reason. "--quality-mode bitrate" passes, being the same as leaving it out.
  CliOptions o(c.argc, c.argv, c.first, {"--crf", "--quality-mode"}, {"--json"});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  const std::vector<std::string>& args = o.positional();
  std::string error;
  // The blob's layout ends at its end marker and has no field that older
  // readers skip: a constant quality stored anywhere would load differently
  // there, or make their next field garbage.
  if (o.has("--crf") || o.get("--quality-mode", "bitrate") != "bitrate")
    return Fail(kExitUsage, "a saved profile cannot hold constant quality (its layout has no field for it); "
                            "save without --crf or --quality-mode and give them when converting");
  if (args.size() == 3 && args[0] == "save") {
    std::vector<ZeCatalogueProfile> profiles;
    if (!ZeLoadCatalogue(c.cataloguePath, profiles, error)) return Fail(kExitFailed, error);
    const ZeCatalogueProfile* entry = ZeFindCatalogueProfile(profiles, args[1]);
    if (!entry) return Fail(kExitFailed, "unknown profile '" + args[1] + "'; profiles: " + ZeCatalogueProfileNames(profiles));
    std::unique_ptr<CZeMuxerContext> p(ZeBuildProfile(*entry, error));
    if (!p) return Fail(kExitFailed, error);
    void* data = nullptr;
    int size = 0;
    // A true result with no data counts as a failure too, so writeBlob gets a real buffer.
    if (!p->saveData(&data, size) || !data) return Fail(kExitFailed, "cannot store the profile");
    if (!writeBlob(args[2], data, size, error)) return Fail(kExitFailed, error);
    // Goes to stderr, as does the text of failures; stdout carries only what "show" prints.
    fprintf(stderr, "duvizeziru: wrote %s (%d bytes)\n", args[2].c_str(), size);
    return kExitOk;
  }
  if (args.size() == 2 && args[0] == "show") {
    std::unique_ptr<CZeMuxerContext> p = LoadProfileBlob(args[1], error);
    if (!p) return Fail(kExitFailed, error);
    if (o.has("--json")) {
      printf("%s\n", profileJson(*p).dump(2).c_str());
    } else {
      printProfile(*p);
    }
    return kExitOk;
  }
  // Reached by an unknown word and also by a wrong count: "save NAME" has two arguments and
  // matches neither branch.
  return Fail(kExitUsage, "usage: duvizeziru profile save NAME FILE | profile show FILE [--json]");
}

/*
 * Shows what the library's probe finds in one file. CmdInfo gets the probe's JSON as text and,
 * with --json, prints it untouched. Otherwise it parses the text and walks it from the whole file
 * down: size and length, the DPG header or disc titles when those keys exist, then the streams and
 * a closing description. The print helpers only read the JSON and lay out stdout, so keys they
 * name must keep matching the probe's.
 */
#include <stdio.h>

#include <nlohmann/json.hpp>

#include <duvizeziru/conversion/media_source.h>

#include "commands.h"
#include "options.h"

using nlohmann::json;

namespace {

// The probe's JSON is the one account of a file: the text below is read
// from it, so both always tell the same.
long long bitrateOf(const json& s) { return s.value("bitrate", json()).is_number() ? s["bitrate"].get<long long>() : 0; }

// A bitrate that is missing, null or 0 is left out. The length is always printed, as 0.00 when its
// key is missing.
void printBitrateAndLength(const json& s) {
  if (bitrateOf(s) > 0) printf(", %lld bps", bitrateOf(s));
  printf(", %.2f s", s.value("length_seconds", 0.0));
}

// value() falls back to its default only when the key is missing; a value of the wrong kind, such
// as null for a number, throws. The probe must therefore leave out what it does not know.
void printStream(const json& s) {
  std::string type = s.value("type", "");
  std::string name = s.value("name", "");
  std::string codec = s.value("codec", "");
  int kindIndex = s.value("kind_index", -1);
  bool chosen = s.value("chosen", false);
  printf("  #%d %s", s.value("index", -1), type.c_str());
  if (kindIndex >= 0) printf(" %d", kindIndex);
  if (!name.empty()) printf(" \"%s\"", name.c_str());
  if (!codec.empty()) printf(": %s", codec.c_str());
  // The width stands for a readable video stream, as sample_rate does for audio below; without
  // that key the stream falls through to the last branch.
  if (type == "video" && s.contains("width")) {
    int height = s.value("height", 0);
    // One height serves both sizes, as only the width differs when shown: width 720, display_width
    // 1024 and height 576 print 720x576 (shown 1024x576).
    printf(", %dx%d (shown %dx%d), %.3f fps%s", s.value("width", 0), height, s.value("display_width", 0), height,
           s.value("frame_rate", 0.0), s.value("interlaced", false) ? ", interlaced" : "");
    if (s.value("rotation", 0) != 0) printf(", turned %d degrees", s.value("rotation", 0));
    printBitrateAndLength(s);
  } else if (type == "audio" && s.contains("sample_rate")) {
    printf(", %d Hz, %d channels, %s", s.value("sample_rate", 0), s.value("channels", 0),
           s.value("sample_format", "").c_str());
    printBitrateAndLength(s);
  } else if (type != "unknown") {
    printf(" (no decoder)");
  }
  printf("%s\n", chosen ? "  [chosen]" : "");
}

void printDpg(const json& dpg) {
  unsigned frames = dpg.value("frames", 0u);
  double fps = dpg.value("frame_rate", 0.0);
  // The header's own account of the file, beside the streams read from it.
  printf("  DPG for the Nintendo DS: %u MPEG-1 pictures at %.2f fps (%.2f s, %u bytes), "
         "%s audio at %u Hz (%u bytes), %u sequence headers\n",
         frames, fps, fps > 0 ? frames / fps : 0.0, dpg.value("video_bytes", 0u),
         dpg.value("audio_codec", "").c_str(), dpg.value("sample_rate", 0u), dpg.value("audio_bytes", 0u),
         dpg.value("sequence_headers", 0u));
}

void printTracks(const char* kind, const json& tracks) {
  for (const json& t : tracks) printf("      %s: %s\n", kind, t.value("name", "").c_str());
}

// A disc's titles; the streams listed after them are those of the title
// shown (the main one).
void printTitles(const json& titles, int shown) {
  printf("  DVD-Video, %zu titles:\n", titles.size());
  for (const json& t : titles) {
    int index = t.value("index", 0);
    printf("    title %d: %.2f s, %d chapters, %d angles%s%s\n", index, t.value("length_seconds", 0.0),
           t.value("chapters", 0), t.value("angles", 1), t.value("main", false) ? ", main" : "",
           index == shown ? " (streams below)" : "");
    // t is const, so [] may not be used on a missing key: a title needs both arrays, even if
    // empty.
    printTracks("audio", t["audio"]);
    printTracks("subtitles", t["subtitles"]);
  }
}

}  // namespace

int CmdInfo(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, {}, {"--json"});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  if (o.positional().size() != 1) return Fail(kExitUsage, "usage: duvizeziru info FILE [--json]");
  const std::string& path = o.positional()[0];
  std::string text, error;
  if (!ZeProbeMediaJson(path, text, error)) return Fail(kExitFailed, error);
  if (o.has("--json")) {
    printf("%s\n", text.c_str());
    return kExitOk;
  }
  json j = json::parse(text);
  // The default's type sets the type read: 0LL keeps sizes beyond 32 bits whole and matches %lld.
  printf("%s\n  size %lld bytes, length %.2f s\n", path.c_str(), j.value("size_bytes", 0LL),
         j.value("length_seconds", 0.0));
  if (j.contains("dpg")) printDpg(j["dpg"]);
  if (j.contains("titles")) printTitles(j["titles"], j.value("title", 0));
  // j is not const, so a missing "streams" is added as null and the loop runs zero times.
  for (const json& s : j["streams"]) printStream(s);
  printf("\n%s\n", j.value("description", "").c_str());
  return kExitOk;
}

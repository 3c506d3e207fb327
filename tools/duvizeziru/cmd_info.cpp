#include <stdio.h>

#include <nlohmann/json.hpp>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "commands.h"
#include "dpg_info.h"
#include "json_output.h"
#include "options.h"
#include "source.h"

using nlohmann::json;

namespace {

std::string utf8(const std::u16string& s) { return ZeUtf16ToUtf8(s.c_str()); }

// "num<sep>den", or null when the stream states no ratio.
json ratio(int num, int den, const char* separator) {
  if (num <= 0 || den <= 0) return nullptr;
  return std::to_string(num) + separator + std::to_string(den);
}

json textOrNull(const std::u16string& s) { return s.empty() ? json(nullptr) : json(utf8(s)); }

void addDetails(const StreamReport& s, json& j) {
  const ZeStreamDetails& d = s.details;
  j["language"] = textOrNull(d.language);
  j["title"] = textOrNull(d.title);
  j["default"] = d.isDefault;
  j["codec_long"] = textOrNull(d.codecLongName);
  if (s.type == "video") {
    j["pixel_format"] = textOrNull(d.pixelFormat);
    j["sample_aspect"] = ratio(d.sampleAspectNum, d.sampleAspectDen, ":");
    j["display_aspect"] = ratio(d.displayAspectNum, d.displayAspectDen, ":");
    j["frame_rate_ratio"] = ratio(d.frameRateNum, d.frameRateDen, "/");
    j["rotation"] = d.rotation;
  } else if (s.type == "audio") {
    j["channel_layout"] = textOrNull(d.channelLayout);
  }
}

json streamJson(const StreamReport& s) {
  json j = {{"index", s.index}, {"kind_index", s.kindIndex}, {"type", s.type},
            {"name", s.name},   {"codec", s.codec}};
  json bitrate = s.bitrate > 0 ? json(s.bitrate) : json(nullptr);
  if (s.type == "video" && s.detailed) {
    j["width"] = s.width;
    j["height"] = s.height;
    j["display_width"] = s.displayWidth;
    j["frame_rate"] = s.frameRate;
    j["interlaced"] = s.interlaced;
    j["bitrate"] = bitrate;
    j["length_seconds"] = s.lengthSeconds;
  } else if (s.type == "audio" && s.detailed) {
    j["sample_rate"] = s.sampleRate;
    j["channels"] = s.channels;
    j["sample_format"] = s.sampleFormat;
    j["bitrate"] = bitrate;
    j["length_seconds"] = s.lengthSeconds;
  }
  if (s.type != "unknown") {
    j["chosen"] = s.chosen;
    addDetails(s, j);
  }
  return j;
}

void printBitrateAndLength(const StreamReport& s) {
  if (s.bitrate > 0) printf(", %lld bps", s.bitrate);
  printf(", %.2f s", s.lengthSeconds);
}

void printStream(const StreamReport& s) {
  printf("  #%d %s", s.index, s.type.c_str());
  if (s.kindIndex >= 0) printf(" %d", s.kindIndex);
  if (!s.name.empty()) printf(" \"%s\"", s.name.c_str());
  if (!s.codec.empty()) printf(": %s", s.codec.c_str());
  if (s.type == "video" && s.detailed) {
    printf(", %dx%d (shown %dx%d), %.3f fps%s", s.width, s.height, s.displayWidth, s.height,
           s.frameRate, s.interlaced ? ", interlaced" : "");
    if (s.details.rotation != 0) printf(", turned %d degrees", s.details.rotation);
    printBitrateAndLength(s);
  } else if (s.type == "audio" && s.detailed) {
    printf(", %d Hz, %d channels, %s", s.sampleRate, s.channels, s.sampleFormat.c_str());
    printBitrateAndLength(s);
  } else if (s.type != "unknown" && !s.detailed) {
    printf(" (no decoder)");
  }
  printf("%s\n", s.chosen ? "  [chosen]" : "");
}

}  // namespace

int CmdInfo(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, {}, {"--json"});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  if (o.positional().size() != 1) return Fail(kExitUsage, "usage: duvizeziru info FILE [--json]");
  const std::string& path = o.positional()[0];
  std::string error;
  std::unique_ptr<CZeDecoder> decoder = OpenSource(path, error);
  if (!decoder) return Fail(kExitFailed, error);

  ChooseMainAudio(*decoder);  // "chosen" shows what convert takes
  std::vector<StreamReport> streams = CollectStreams(*decoder);
  // From the start of the streams: a transport stream's clock starts at 1.4 s.
  double length = (decoder->GetFileLength() - decoder->GetTimeOrigin()) / 1e7;
  if (length < 0) length = 0;
  DpgHeader dpg;
  bool isDpg = ReadDpgHeader(path, dpg);
  if (isDpg && dpg.framesPerSecond > 0) length = dpg.frames / dpg.framesPerSecond;
  long long size = decoder->GetFileSize();
  std::string description = ZeUtf16ToUtf8(decoder->getDecoderDescri());
  if (o.has("--json")) {
    json j = {{"path", path}, {"size_bytes", size}, {"length_seconds", length},
              {"description", description}, {"streams", json::array()}};
    for (const StreamReport& s : streams) j["streams"].push_back(streamJson(s));
    if (isDpg) {
      j["dpg"] = {{"frames", dpg.frames}, {"frame_rate", dpg.framesPerSecond},
                  {"sample_rate", dpg.sampleRate}, {"audio_codec", dpg.audioCodec},
                  {"audio_bytes", dpg.audioSize}, {"video_bytes", dpg.videoSize},
                  {"sequence_headers", dpg.tableSize / 8}};
    }
    printf("%s\n", JsonText(j, 2).c_str());
    return kExitOk;
  }
  printf("%s\n  size %lld bytes, length %.2f s\n", path.c_str(), size, length);
  if (isDpg) {
    // FFmpeg reads only the audio of a DPG file; the header tells the rest.
    printf("  DPG for the Nintendo DS: %u MPEG-1 pictures at %.2f fps (%.2f s, %u bytes), "
           "%s audio at %u Hz (%u bytes), %u sequence headers\n",
           dpg.frames, dpg.framesPerSecond,
           dpg.framesPerSecond > 0 ? dpg.frames / dpg.framesPerSecond : 0.0, dpg.videoSize,
           dpg.audioCodec.c_str(), dpg.sampleRate, dpg.audioSize, dpg.tableSize / 8);
  }
  for (const StreamReport& s : streams) printStream(s);
  printf("\n%s\n", description.c_str());
  return kExitOk;
}

/*
 * Builds the JSON text that describes one media input. ZeProbeMediaJson opens the source, settles
 * the main audio stream, gathers the stream reports and turns each into an object through the
 * small helpers above it. Discs gain their title list and DPG files their header facts, whose
 * frame count also corrects the length. The audio choice has to come before the reports are
 * collected, because they record which stream is chosen at that moment. The output text is
 * assigned only at the very end, so a failure on the way leaves the caller's string as it was.
 */
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/decoder/decoder.h>

#include "conversion/dpg_header.h"
#include "conversion/stream_report.h"

using nlohmann::json;

namespace {

std::string utf8(const std::u16string& s) { return ZeUtf16ToUtf8(s.c_str()); }

// "num<sep>den", or null when the stream states no ratio.
json ratio(int num, int den, const char* separator) {
  // A zero or negative part means no ratio: 16 and 11 with ":" give "16:11", while 0 and 1 give
  // null.
  if (num <= 0 || den <= 0) return nullptr;
  return std::to_string(num) + separator + std::to_string(den);
}

// Both branches are wrapped in json because the conditional operator needs one common type.
json textOrNull(const std::u16string& s) { return s.empty() ? json(nullptr) : json(utf8(s)); }

// Adds the container's facts to an object streamJson has begun. Missing text becomes null instead
// of dropping the key, so readers find the same keys on each stream of a type. Subtitles get just
// the four common ones.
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

json trackJson(const ZeDiscTrack& t) {
  json j = {{"name", t.name}, {"language", t.languageCode.empty() ? json(nullptr) : json(t.languageCode)},
            {"format", t.format}};
  // The key is left out when the count is not known, so readers must treat it as optional.
  if (t.channels > 0) j["channels"] = t.channels;
  return j;
}

// mainTitle is compared with the title's own index, not with its position in the list.
json titleJson(const ZeDiscTitle& t, int mainTitle) {
  json j = {{"index", t.index},       {"length_seconds", t.lengthSeconds},
            {"chapters", t.chapterSeconds.size()}, {"chapter_seconds", t.chapterSeconds},
            {"angles", t.angles},     {"main", t.index == mainTitle},
            {"audio", json::array()}, {"subtitles", json::array()}};
  // The arrays exist already, so a title without tracks shows [] and not null.
  for (const ZeDiscTrack& a : t.audio) j["audio"].push_back(trackJson(a));
  for (const ZeDiscTrack& s : t.subtitles) j["subtitles"].push_back(trackJson(s));
  return j;
}

// A disc's titles; false with the reason when the disc cannot be read.
bool addTitles(const std::string& path, json& j, std::string& error) {
  std::vector<ZeDiscTitle> titles;
  std::string why;
  if (!ZeReadDiscTitles(path, &titles, &why)) {
    error = "cannot read '" + path + "': " + why;
    return false;
  }
  int mainTitle = ZeMainDiscTitle(titles);
  // Set before the loop so that a disc with an empty title list still shows an array.
  j["titles"] = json::array();
  for (const ZeDiscTitle& t : titles) j["titles"].push_back(titleJson(t, mainTitle));
  return true;
}

json streamJson(const StreamReport& s) {
  json j = {{"index", s.index}, {"kind_index", s.kindIndex}, {"type", s.type},
            {"name", s.name},   {"codec", s.codec}};
  json bitrate = s.bitrate > 0 ? json(s.bitrate) : json(nullptr);
  // The decoded facts are written only when the stream could be opened; otherwise they would be
  // the report's zero defaults and look like real values.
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
  // An unknown stream belongs to no kind the decoder can choose from, so it has neither a choice
  // nor details to show.
  if (s.type != "unknown") {
    j["chosen"] = s.chosen;
    addDetails(s, j);
  }
  return j;
}

}  // namespace

bool ZeProbeMediaJson(const std::string& path, std::string& text, std::string& error) {
  std::unique_ptr<CZeDecoder> decoder = ZeOpenSource(path, error);
  if (!decoder) return false;
  ZeChooseMainAudio(*decoder);  // "chosen" shows what a conversion takes
  std::vector<StreamReport> streams = CollectStreams(*decoder);
  // From the start of the streams: a transport stream's clock starts at 1.4 s.
  double length = ZeTimeUnitsToSeconds(decoder->GetFileLength() - decoder->GetTimeOrigin());
  // An origin later than the stated length would give a negative result.
  if (length < 0) length = 0;
  DpgHeader dpg;
  // The header is read apart from the decoder, a second reading a pipe or
  // device cannot give.
  struct stat st;
  bool isDpg = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadDpgHeader(path, dpg);
  // The header's own count wins over the decoder's length: 2400 frames at 24 per second give 100
  // s. A rate of 0 keeps the decoder's value and avoids the division.
  if (isDpg && dpg.framesPerSecond > 0) length = dpg.frames / dpg.framesPerSecond;
  json j = {{"path", path}, {"size_bytes", decoder->GetFileSize()}, {"length_seconds", length},
            {"description", ZeUtf16ToUtf8(decoder->getDecoderDescri())}, {"streams", json::array()}};
  for (const StreamReport& s : streams) j["streams"].push_back(streamJson(s));
  if (decoder->IsDVD()) {
    j["title"] = decoder->GetDiscTitle();
    // A disc whose titles cannot be read fails the whole probe, even though its streams were
    // already collected.
    if (!addTitles(path, j, error)) return false;
  }
  if (isDpg) {
    // The table is counted in entries of 8 bytes, so a table of 80 bytes shows 10 sequence
    // headers.
    j["dpg"] = {{"frames", dpg.frames}, {"frame_rate", dpg.framesPerSecond},
                {"sample_rate", dpg.sampleRate}, {"audio_codec", dpg.audioCodec},
                {"audio_bytes", dpg.audioSize}, {"video_bytes", dpg.videoSize},
                {"sequence_headers", dpg.tableSize / 8}};
  }
  // File names need not be UTF-8 but JSON text must be: a byte that is not
  // valid UTF-8 is shown as U+FFFD, so one odd name never costs a reader the
  // whole document.
  text = j.dump(2, ' ', false, json::error_handler_t::replace);
  return true;
}

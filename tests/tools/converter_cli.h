// Running the converter and reading its outputs back with ffprobe.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"

inline std::string ZeConverterProgram() {
  return std::string(ZE_TEST_BINARY_DIR) + "/../bin/duvizeziru";
}

// s as one shell word.
inline std::string ZeQuote(const std::string& s) { return ZeShellWord(s); }

// A shell fragment that waits (at most 30 s) until the converter's partial
// file for output has pictures and sound in it, so a signal sent next meets
// a run that has written something, however loaded the machine is. The
// partial file sits beside the output as ".<name without extension>.part-*".
inline std::string ZeWaitUntilWriting(const std::string& output) {
  size_t slash = output.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : output.substr(0, slash);
  std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
  std::string stem = name.substr(0, name.find_last_of('.'));
  return "for i in $(seq 300); do [ -n \"$(find " + ZeQuote(folder) + " -maxdepth 1 -name " +
         ZeQuote("." + stem + ".part-*") + " -size +64k 2>/dev/null)\" ] && break; sleep 0.1; done; ";
}

// The whole file; empty when it cannot be read.
inline std::string ZeReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One setting of the record x264 and x265 write into their streams
// ("options: ... crf=20.0 ..."): "20.0" for key "crf", or "" when the file
// has no such record or setting.
inline std::string ZeEncoderOption(const std::string& path, const std::string& key) {
  std::string data = ZeReadFile(path);
  size_t options = data.find("options: ");
  if (options == std::string::npos) return "";
  size_t at = data.find(" " + key + "=", options);
  if (at == std::string::npos) return "";
  size_t start = at + key.size() + 2;
  return data.substr(start, data.find(' ', start) - start);
}

struct ZeCliRun {
  int status;
  std::string output;  // stdout and stderr together
};

inline ZeCliRun ZeRunConverter(const std::string& args) {
  ZeCliRun r;
  r.output = ZeRunCommand(ZeConverterProgram() + " " + args + " 2>&1", &r.status);
  return r;
}

inline nlohmann::json ZeProbe(const std::string& path) {
  int status = 0;
  std::string out = ZeRunCommand(
      "ffprobe -v error -count_frames -show_streams -show_format -of json " + ZeQuote(path), &status);
  EXPECT_EQ(status, 0) << out;
  return nlohmann::json::parse(out, nullptr, false);
}

inline const nlohmann::json* ZeStreamOf(const nlohmann::json& p, const std::string& type) {
  // What ffprobe could not read parses to nothing: no streams.
  if (!p.is_object() || !p.contains("streams")) return nullptr;
  for (const nlohmann::json& s : p["streams"])
    if (s.value("codec_type", "") == type) return &s;
  return nullptr;
}

// A number ffprobe writes as a number or as a text; NaN when missing.
inline double ZeProbeNumber(const nlohmann::json& s, const char* key) {
  if (!s.contains(key)) return NAN;
  return s[key].is_string() ? std::stod(s[key].get<std::string>()) : s[key].get<double>();
}

// A fixture made now by the ffmpeg CLI from args (inputs, codecs) into the
// test output folder; its path. Tests running at the same time may make the
// same fixture: each writes a file of its own (named to end as the fixture
// does, for ffmpeg's choice of format) and renames it into place, so a
// reader never finds it half written or gone (ZeTestOutputPath would
// remove it first).
inline std::string ZeMakeFixture(const std::string& name, const std::string& args) {
  std::string writing = ZeTestOutputPath(".making-" + std::to_string(getpid()) + "-" + name);
  std::string path = writing.substr(0, writing.rfind('/') + 1) + name;
  int status = 0;
  std::string out =
      ZeRunCommand("ffmpeg -nostdin -v error -y " + args + " " + ZeQuote(writing) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(rename(writing.c_str(), path.c_str()), 0) << path;
  return path;
}

struct ZeSubtitleEvent {
  double start, duration;
};

// The subtitle packets of output with text (filler samples of MP4, which end
// the one before, left out), in seconds after the first picture.
inline std::vector<ZeSubtitleEvent> ZeSubtitleEvents(const std::string& output) {
  double videoStart = 0;
  sscanf(ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=start_time -of csv=p=0 " +
                      ZeQuote(output)).c_str(), "%lf", &videoStart);
  std::string packets = ZeRunCommand("ffprobe -v error -select_streams s:0 -show_entries "
                                     "packet=pts_time,duration_time,size -of csv=p=0 " + ZeQuote(output));
  std::vector<ZeSubtitleEvent> events;
  std::istringstream lines(packets);
  for (std::string line; std::getline(lines, line);) {
    double pts = 0, duration = 0;
    int size = 0;
    if (sscanf(line.c_str(), "%lf,%lf,%d", &pts, &duration, &size) == 3 && size > 2)
      events.push_back({pts - videoStart, duration});
  }
  return events;
}

// The codec of output's stream ("s:0", "v"); "" when it has none.
inline std::string ZeCodecOf(const std::string& output, const std::string& stream) {
  std::string name = ZeRunCommand("ffprobe -v error -select_streams " + stream +
                                  " -show_entries stream=codec_name -of csv=p=0 " + ZeQuote(output));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

// Output has one subtitle track, of codec, whose events are expected (to the
// millisecond).
inline void ZeExpectSubtitleTrack(const std::string& output, const std::string& codec,
                                  const std::vector<ZeSubtitleEvent>& expected) {
  EXPECT_EQ(ZeCodecOf(output, "s:0"), codec);
  EXPECT_EQ(ZeCodecOf(output, "s:1"), "") << "one soft track per output";
  std::vector<ZeSubtitleEvent> events = ZeSubtitleEvents(output);
  ASSERT_EQ(events.size(), expected.size())
      << ZeRunCommand("ffprobe -v error -show_packets -select_streams s " + ZeQuote(output));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_NEAR(events[i].start, expected[i].start, 0.0011) << i;
    EXPECT_NEAR(events[i].duration, expected[i].duration, 0.0011) << i;
  }
}

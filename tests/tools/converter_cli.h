// Running the converter and reading its outputs back with ffprobe.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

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
// test output folder; its path.
inline std::string ZeMakeFixture(const std::string& name, const std::string& args) {
  std::string path = ZeTestOutputPath(name);
  int status = 0;
  std::string out =
      ZeRunCommand("ffmpeg -nostdin -v error -y " + args + " " + ZeQuote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

// Reading the white pictures and the beeps of a flash-and-beep source back
// with the ffmpeg CLI: whether pictures and sound stay in step.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/converter_cli.h"

constexpr int kZeBeepRate = 8000;

inline double ZeStreamStart(const std::string& path, const char* stream) {
  std::string out = ZeRunCommand(std::string("ffprobe -v error -select_streams ") + stream +
                                 " -show_entries stream=start_time -of csv=p=0 " + ZeQuote(path));
  return atof(out.c_str());
}

// File times of the white pictures.
inline std::vector<double> ZeFlashTimes(const std::string& path) {
  std::string out = ZeRunCommand(
      "ffprobe -v error -f lavfi -i " + ZeQuote("movie=" + path + ",signalstats") +
      " -show_entries frame=best_effort_timestamp_time:frame_tags=lavfi.signalstats.YAVG -of csv=p=0");
  std::vector<double> times;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    double t = 0, luma = 0;
    if (sscanf(line.c_str(), "%lf,%lf", &t, &luma) == 2 && luma > 128) times.push_back(t);
  }
  return times;
}

// File times at which a beep begins: the decoded samples counted from the
// audio stream's start.
inline std::vector<double> ZeBeepTimes(const std::string& path) {
  std::string raw = ZeTestOutputPath("beeps_" + std::to_string(std::hash<std::string>()(path)) + ".raw");
  ZeRunCommand("ffmpeg -nostdin -v error -y -i " + ZeQuote(path) + " -map 0:a:0 -ac 1 -ar " +
               std::to_string(kZeBeepRate) + " -f s16le " + ZeQuote(raw));
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double start = ZeStreamStart(path, "a:0");
  std::vector<double> times;
  long last = -kZeBeepRate;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int16_t sample;
    memcpy(&sample, &bytes[i], 2);
    long n = static_cast<long>(i / 2);
    if (std::abs(sample) < 2000) continue;
    if (n - last > kZeBeepRate / 2) times.push_back(start + static_cast<double>(n) / kZeBeepRate);
    last = n;
  }
  return times;
}

// Where both streams cover a whole second, its flash and its beep are within
// the tolerance of each other; count of such seconds.
inline void ZeExpectInStep(const std::string& path, size_t together, double tolerance) {
  std::vector<double> f = ZeFlashTimes(path), b = ZeBeepTimes(path);
  const std::vector<double>& fewer = f.size() < b.size() ? f : b;
  const std::vector<double>& more = f.size() < b.size() ? b : f;
  ASSERT_EQ(fewer.size(), together) << path << ": " << f.size() << " flashes, " << b.size() << " beeps";
  for (double t : fewer) {
    double nearest = *std::min_element(more.begin(), more.end(), [t](double x, double y) {
      return std::fabs(x - t) < std::fabs(y - t);
    });
    EXPECT_NEAR(t, nearest, tolerance) << path << ": at " << t << " s";
  }
}


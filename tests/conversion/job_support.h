// Fixtures shared by the conversion job's suites.
#pragma once

#include <unistd.h>

#include <string>

#include "tools/converter_cli.h"

// seconds of 25 fps pictures with a 48 kHz tone (MPEG-4 and MP2 in
// Matroska), made once per length and process: tests run side by side.
inline std::string ZeJobClip(int seconds) {
  std::string path = std::string(ZE_TEST_BINARY_DIR) + "/out/job_clip_" + std::to_string(seconds) + "s_" +
                     std::to_string(getpid()) + ".mkv";
  if (ZeReadFile(path).empty()) {
    std::string length = std::to_string(seconds);
    int status = 0;
    ZeRunCommand("mkdir -p " + ZeQuote(std::string(ZE_TEST_BINARY_DIR) + "/out") +
                     " && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=" + length +
                     " -f lavfi -i sine=duration=" + length + ":sample_rate=48000 -c:v mpeg4 -c:a mp2 " +
                     ZeQuote(path),
                 &status);
    EXPECT_EQ(status, 0);
  }
  return path;
}

inline void ZeJobWriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own for one test, empty.
inline std::string ZeJobFolder(const std::string& name) {
  std::string dir = ZeTestOutputPath("job_" + name);
  ZeRunCommand("rm -rf " + ZeQuote(dir) + " && mkdir -p " + ZeQuote(dir));
  return dir;
}

// Pictures ffprobe counts in path's video stream; -1 when it reads none.
inline long long ZeJobVideoFrames(const std::string& path) {
  nlohmann::json facts = ZeProbe(path);
  const nlohmann::json* video = facts.is_object() && facts.contains("streams") ? ZeStreamOf(facts, "video") : nullptr;
  return video ? std::stoll(video->value("nb_read_frames", "0")) : -1;
}

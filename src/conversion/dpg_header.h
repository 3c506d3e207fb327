// What a DPG file's header says. FFmpeg has no DPG reader, so a probe reads
// the header itself to describe DPG files.
#pragma once

#include <stdint.h>

#include <string>

struct DpgHeader {
  uint32_t frames = 0;
  double framesPerSecond = 0;
  uint32_t sampleRate = 0;
  std::string audioCodec;  // "mp2", "vorbis" or "unknown"
  uint32_t audioOffset = 0, audioSize = 0;
  uint32_t videoOffset = 0, videoSize = 0;
  uint32_t tableOffset = 0, tableSize = 0;
};

// False when path is not a DPG file.
bool ReadDpgHeader(const std::string& path, DpgHeader& header);

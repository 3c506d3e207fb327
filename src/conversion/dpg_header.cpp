/*
 * Reads the fixed 48-byte front of a DPG file into a DpgHeader, assembling each little-endian
 * number byte by byte so the host's own byte order does not matter.
 */
#include "conversion/dpg_header.h"

#include <stdio.h>
#include <string.h>

namespace {

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ReadDpgHeader(const std::string& path, DpgHeader& h) {
  unsigned char b[48];
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t n = fread(b, 1, sizeof(b), f);
  fclose(f);
  if (n != sizeof(b) || memcmp(b, "DPG", 3) != 0) return false;
  h.frames = le32(b + 4);
  // The rate is stored in 1/256ths of a frame: a raw 6144 gives 24.0.
  h.framesPerSecond = le32(b + 8) / 256.0;
  h.sampleRate = le32(b + 12);
  uint32_t codec = le32(b + 16);
  h.audioCodec = codec == 0 ? "mp2" : codec == 3 ? "vorbis" : "unknown";
  h.audioOffset = le32(b + 20);
  h.audioSize = le32(b + 24);
  h.videoOffset = le32(b + 28);
  h.videoSize = le32(b + 32);
  h.tableOffset = le32(b + 36);
  h.tableSize = le32(b + 40);
  return true;
}

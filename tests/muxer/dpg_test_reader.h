// Reads DPG files back for the tests, from the header layout alone, and
// builds small MPEG-1-shaped byte streams by hand.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

struct ZeTestDpgFile {
  std::vector<uint8_t> bytes;

  bool load(const std::string& path) {
    bytes.clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return true;
  }
  uint32_t u32(size_t offset) const {
    if (offset + 4 > bytes.size()) return 0xFFFFFFFFu;
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
  }
  std::string magic() const { return bytes.size() < 4 ? "" : std::string(bytes.begin(), bytes.begin() + 4); }
  uint32_t frameCount() const { return u32(4); }
  uint32_t frameRate() const { return u32(8); }
  uint32_t sampleRate() const { return u32(12); }
  uint32_t audioCodec() const { return u32(16); }
  uint32_t audioOffset() const { return u32(20); }
  uint32_t audioSize() const { return u32(24); }
  uint32_t videoOffset() const { return u32(28); }
  uint32_t videoSize() const { return u32(32); }
  uint32_t tableOffset() const { return u32(36); }
  uint32_t tableSize() const { return u32(40); }
  uint32_t lastField() const { return u32(44); }

  std::vector<uint8_t> section(uint32_t offset, uint32_t size) const {
    if (uint64_t(offset) + size > bytes.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + size);
  }
  std::vector<uint8_t> audio() const { return section(audioOffset(), audioSize()); }
  std::vector<uint8_t> video() const { return section(videoOffset(), videoSize()); }
  // (picture number, file offset) pairs of the sequence-header table.
  std::vector<std::pair<uint32_t, uint32_t>> table() const {
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (uint32_t i = 0; i + 8 <= tableSize(); i += 8)
      entries.emplace_back(u32(tableOffset() + i), u32(tableOffset() + i + 4));
    return entries;
  }
};

// Hand-made MPEG-1 video syntax: start codes with filler that holds none.
struct ZeTestMpegBytes {
  std::vector<uint8_t> bytes;

  ZeTestMpegBytes& sequenceHeader() {
    // 256×192, 1:1, 24 fps, a bit rate and the marker bit; no matrices.
    const uint8_t header[] = {0x00, 0x00, 0x01, 0xB3, 0x10, 0x00, 0xC0, 0x12, 0xFF, 0xFF, 0xE0, 0x18};
    bytes.insert(bytes.end(), header, header + sizeof(header));
    return *this;
  }
  ZeTestMpegBytes& gop() {
    const uint8_t header[] = {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00};
    bytes.insert(bytes.end(), header, header + sizeof(header));
    return *this;
  }
  // type 1 I, 2 P, 3 B (4 D and the reserved values do not count).
  ZeTestMpegBytes& picture(int type, size_t payload = 0) {
    uint32_t word = (uint32_t(type) << 19) | (0xFFFFu << 3);
    const uint8_t header[] = {0x00, 0x00, 0x01, 0x00, uint8_t(word >> 24), uint8_t(word >> 16),
                              uint8_t(word >> 8), uint8_t(word)};
    bytes.insert(bytes.end(), header, header + sizeof(header));
    return filler(payload);
  }
  ZeTestMpegBytes& filler(size_t n) {
    bytes.insert(bytes.end(), n, 0x5A);
    return *this;
  }
};

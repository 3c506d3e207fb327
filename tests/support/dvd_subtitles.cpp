#include "support/dvd_subtitles.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <fstream>

namespace {

constexpr int kPackBytes = 2048;

// Run-length codes of 2-bit pixels, written nibble by nibble.
class ZeNibbleWriter {
public:
  void nibbles(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) nibble((value >> (4 * i)) & 0xF);
  }
  // One run: the shortest code that holds its length.
  void run(int length, int pixel) {
    if (length < 4) nibbles(uint32_t(length << 2 | pixel), 1);
    else if (length < 16) nibbles(uint32_t(length << 2 | pixel), 2);
    else if (length < 64) nibbles(uint32_t(length << 2 | pixel), 3);
    else nibbles(uint32_t(length << 2 | pixel), 4);
  }
  void alignToByte() {
    if (m_half) nibble(0);
  }
  std::vector<uint8_t>& bytes() { return m_bytes; }

private:
  void nibble(uint32_t n) {
    if (m_half) m_bytes.back() |= uint8_t(n);
    else m_bytes.push_back(uint8_t(n << 4));
    m_half = !m_half;
  }
  std::vector<uint8_t> m_bytes;
  bool m_half = false;
};

bool isOutline(int row, int column) {
  return row < kZeDvdOutline || row >= kZeDvdBoxHeight - kZeDvdOutline || column < kZeDvdOutline ||
         column >= kZeDvdBoxWidth - kZeDvdOutline;
}

// The rows of one field (every second row from first), coded line by line.
void codeField(ZeNibbleWriter& out, int first) {
  for (int row = first; row < kZeDvdBoxHeight; row += 2) {
    int column = 0;
    while (column < kZeDvdBoxWidth) {
      int pixel = isOutline(row, column) ? 2 : 1;
      int end = column;
      while (end < kZeDvdBoxWidth && (isOutline(row, end) ? 2 : 1) == pixel && end - column < 255) ++end;
      out.run(end - column, pixel);
      column = end;
    }
    out.alignToByte();
  }
}

void put16(std::vector<uint8_t>& v, size_t at, uint32_t value) {
  v[at] = uint8_t(value >> 8);
  v[at + 1] = uint8_t(value);
}

void append(std::vector<uint8_t>& v, std::initializer_list<int> bytes) {
  for (int b : bytes) v.push_back(uint8_t(b));
}

// One subpicture unit: the two fields, then a control sequence that sets
// colours, contrast and area and starts the display, and one that stops it
// (unless the cue has no end).
std::vector<uint8_t> subpictureUnit(const ZeDvdCue& cue) {
  ZeNibbleWriter pixels;
  pixels.bytes().resize(4);  // size and control offset come first
  size_t top = pixels.bytes().size();
  codeField(pixels, 0);
  size_t bottom = pixels.bytes().size();
  codeField(pixels, 1);
  std::vector<uint8_t> spu = pixels.bytes();
  size_t first = spu.size();
  const int x2 = kZeDvdBoxX + kZeDvdBoxWidth - 1, y1 = cue.y, y2 = cue.y + kZeDvdBoxHeight - 1;
  append(spu, {0, 0, 0, 0});  // delay 0, offset of the next sequence
  append(spu, {0x03, 0x32, 0x10});  // pixel values 3 2 1 0 -> palette entries 3 2 1 0
  append(spu, {0x04, 0xFF, 0xF0});  // values 1 to 3 opaque, 0 transparent
  append(spu, {0x05, kZeDvdBoxX >> 4, (kZeDvdBoxX & 0xF) << 4 | x2 >> 8, x2 & 0xFF, y1 >> 4,
               (y1 & 0xF) << 4 | y2 >> 8, y2 & 0xFF});
  append(spu, {0x06, int(top >> 8), int(top & 0xFF), int(bottom >> 8), int(bottom & 0xFF)});
  append(spu, {0x01, 0xFF});
  if (cue.end < 0) {
    put16(spu, first + 2, uint32_t(first));  // the last sequence points at itself
  } else {
    size_t second = spu.size();
    uint32_t delay = uint32_t((cue.end - cue.start) * 90000 / 1024 + 0.5);
    append(spu, {int(delay >> 8), int(delay & 0xFF), 0, 0, 0x02, 0xFF});
    put16(spu, first + 2, uint32_t(second));
    put16(spu, second + 2, uint32_t(second));
  }
  put16(spu, 0, uint32_t(spu.size()));
  put16(spu, 2, uint32_t(first));
  return spu;
}

// A 2048-byte pack: MPEG-2 pack header, the subpicture in a private stream
// 1 PES packet (substream 0x20) stamped with pts, then padding.
std::vector<uint8_t> pack(const std::vector<uint8_t>& spu, double pts) {
  std::vector<uint8_t> p = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
  uint64_t t = uint64_t(pts * 90000);
  size_t length = 3 + 5 + 1 + spu.size();
  append(p, {0, 0, 1, 0xBD, int(length >> 8), int(length & 0xFF), 0x81, 0x80, 5});
  append(p, {int(0x21 | ((t >> 29) & 0x0E)), int((t >> 22) & 0xFF), int(((t >> 14) & 0xFE) | 1),
             int((t >> 7) & 0xFF), int(((t << 1) & 0xFE) | 1), 0x20});
  p.insert(p.end(), spu.begin(), spu.end());
  size_t padding = kPackBytes - p.size() - 6;
  append(p, {0, 0, 1, 0xBE, int(padding >> 8), int(padding & 0xFF)});
  p.insert(p.end(), padding, 0xFF);
  return p;
}

std::string timestamp(double seconds) {
  long ms = lround(seconds * 1000);
  char text[32];
  snprintf(text, sizeof text, "%02ld:%02ld:%02ld:%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
           ms % 1000);
  return text;
}

}  // namespace

bool ZeWriteVobSub(const std::string& base, const std::vector<ZeDvdCue>& cues, bool palette) {
  std::ofstream sub(base + ".sub", std::ios::binary | std::ios::trunc);
  std::ofstream idx(base + ".idx", std::ios::trunc);
  idx << "# VobSub index file, v7 (do not modify this line!)\n"
      << "size: 720x480\n";
  if (palette) {
    idx << "palette: 000000, ffffff, 000000, 808080, 000000, 000000, 000000, 000000, "
           "000000, 000000, 000000, 000000, 000000, 000000, 000000, 000000\n";
  }
  idx << "id: en, index: 0\n";
  long position = 0;
  for (const ZeDvdCue& cue : cues) {
    std::vector<uint8_t> bytes = pack(subpictureUnit(cue), cue.start);
    sub.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    char filepos[24];
    snprintf(filepos, sizeof filepos, "%09lX", position);
    idx << "timestamp: " << timestamp(cue.start) << ", filepos: " << filepos << "\n";
    position += kPackBytes;
  }
  return sub.good() && idx.good();
}

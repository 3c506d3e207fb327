/*
 * Handles the colours of bitmap subtitles in two independent steps. The search hops from one
 * control sequence of a packet to the next by the link stored in it, and scans each sequence's
 * commands until the four palette indexes turn up. The conversion rewrites a subtitle's palettes
 * in place, so a second run over the same subtitle would treat AYUV values as ARGB.
 */
#include "decoder/subtitle_palette.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

uint32_t readBigEndian(const uint8_t* data, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | data[i];
  return value;
}

// Bytes of argument after each control command; -1 for the set-colour
// command, -2 for a command that ends the search.
int argumentBytes(uint8_t command) {
  switch (command) {
    case 0x00: case 0x01: case 0x02: return 0;
    case 0x03: return -1;
    case 0x04: return 2;
    case 0x05: case 0x85: return 6;
    case 0x06: return 4;
    case 0x83: return 768;
    case 0x84: return 256;
    case 0x86: return 8;
    default: return -2;
  }
}

// 1 found, 0 the commands ran to the packet's end, -1 give up.
int scanCommands(const uint8_t* data, int size, int at, int* colormap) {
  while (at < size) {
    int skip = argumentBytes(data[at++]);
    if (skip == -2) return -1;
    if (skip == -1) {
      if (size - at < 2) return -1;
      // Bytes 0x32 0x10 give the indexes 0, 1, 2, 3.
      colormap[0] = data[at + 1] & 0x0F;
      colormap[1] = data[at + 1] >> 4;
      colormap[2] = data[at] & 0x0F;
      colormap[3] = data[at] >> 4;
      return 1;
    }
    at += skip;
  }
  return 0;
}

int truncated(double v) { return static_cast<int>(v); }

}  // namespace

bool ZeFindSpuColormap(const uint8_t* data, int size, int* colormap) {
  if (!data || size < 4) return false;
  int offsetSize = 2;
  long long position = readBigEndian(data + 2, 2);
  // Two leading zero bytes select the wide layout, where the control position and the links take 4
  // bytes each.
  if (data[0] == 0 && data[1] == 0) {
    if (size < 10) return false;
    offsetSize = 4;
    position = readBigEndian(data + 6, 4);
  }
  if (position < 1) return false;
  // Leaves room for the link and at least one command byte: with size 20 and 2-byte links the last
  // position allowed is 15. Comparing in 64 bits keeps a large 4-byte position from turning
  // negative in the cast.
  while (position < size - offsetSize - 2) {
    int at = static_cast<int>(position);
    long long next = readBigEndian(data + at + 2, offsetSize);
    int found = scanCommands(data, size, at + 2 + offsetSize, colormap);
    if (found != 0) return found > 0;
    // Sequences follow each other forwards; the last points at itself. A
    // pointer back would walk a circle for ever.
    if (next <= position) return false;
    position = next;
  }
  return false;
}

uint32_t ZeArgbToAyuv(uint32_t argb) {
  uint32_t a = argb >> 24;
  double r = (argb >> 16) & 0xFF;
  double g = (argb >> 8) & 0xFF;
  double b = argb & 0xFF;
  int y = truncated(0.299 * r + 0.587 * g + 0.114 * b);
  // Opaque red 0xFFFF0000 becomes 0xFF4C54FF. Its V is 255.5, which truncates to 255; rounded up
  // to 256 it would be masked to 0.
  int u = truncated(0.5 * b - (0.33126 * g + 0.16874 * r) + 128);
  int v = truncated(0.5 * r - 0.41869 * g - 0.08131 * b + 128);
  return (a << 24) | (uint32_t(y & 0xFF) << 16) | (uint32_t(u & 0xFF) << 8) | uint32_t(v & 0xFF);
}

void ZeConvertPalettesToAyuv(AVSubtitle* subtitle) {
  if (!subtitle || subtitle->format != 0 || !subtitle->rects) return;
  for (unsigned i = 0; i < subtitle->num_rects; ++i) {
    AVSubtitleRect* rect = subtitle->rects[i];
    if (!rect || !rect->data[1]) continue;
    uint32_t* palette = reinterpret_cast<uint32_t*>(rect->data[1]);
    for (int e = 0; e < rect->nb_colors && e < 256; ++e) palette[e] = ZeArgbToAyuv(palette[e]);
  }
}

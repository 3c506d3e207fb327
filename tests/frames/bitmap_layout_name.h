// A surface layout as a test case's name: "rgb565_blue_high".
#pragma once

#include <string>

#include <duvizeziru/frames/bitmap.h>

// GoogleTest accepts only letters, digits and underscores in such names, so these parts are plain
// words. A format outside the four cases is named by its number, and any order but red-high reads
// as blue-high.
inline std::string ZeBitmapLayoutName(ZeBitmapFormat format, ZeBitmapChannelOrder order) {
  std::string name;
  switch (format) {
    case ZE_BITMAP_FORMAT_16BPP_RGB555: name = "rgb555"; break;
    case ZE_BITMAP_FORMAT_16BPP_RGB565: name = "rgb565"; break;
    case ZE_BITMAP_FORMAT_24BPP_RGB: name = "rgb24"; break;
    case ZE_BITMAP_FORMAT_32BPP_ARGB: name = "argb32"; break;
    default: name = "format" + std::to_string(static_cast<int>(format)); break;
  }
  return name + (order == ZE_BITMAP_RED_HIGH ? "_red_high" : "_blue_high");
}

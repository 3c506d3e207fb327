// What a stream's container and parameters tell of it, for hosts that show
// a file's contents. Texts are UTF-16; times are 100 ns units.
#pragma once

#include <string>

struct ZeStreamDetails {
  std::u16string language;       // as tagged (ISO 639); empty when untagged
  std::u16string title;          // empty when untitled
  bool isDefault = false;        // marked the default of its kind
  std::u16string codecLongName;  // FFmpeg's long name of the codec
  std::u16string pixelFormat;    // video: FFmpeg's name ("yuv420p"); empty when unknown
  std::u16string channelLayout;  // audio: FFmpeg's description ("5.1(side)")
  // Ratios as num/den; 0/0 when the stream states none.
  int sampleAspectNum = 0, sampleAspectDen = 0;
  int displayAspectNum = 0, displayAspectDen = 0;
  int frameRateNum = 0, frameRateDen = 0;
  int rotation = 0;      // video: clockwise degrees that turn pictures upright
  long long bitRate = 0; // the stream's own, bits per second; 0 when the file tells none
  long long length = 0;  // from the stream's own start; 0 when unknown
};

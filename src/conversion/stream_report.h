// Every stream of an input with the facts a probe shows.
#pragma once

#include <string>
#include <vector>

#include <duvizeziru/decoder/stream_details.h>

class CZeDecoder;

struct StreamReport {
  int index = -1;      // file index
  int kindIndex = -1;  // index among the streams of its kind
  std::string type;    // video, audio, subtitle, unknown
  std::string name;
  std::string codec;
  bool detailed = false;  // the stream's decoder opened and the facts below are read
  int width = 0, height = 0, displayWidth = 0;
  double frameRate = 0;
  bool interlaced = false;
  int sampleRate = 0, channels = 0;
  std::string sampleFormat;
  long long bitrate = 0;       // the stream's own; 0 when the file tells none
  double lengthSeconds = 0;    // from the stream's own start
  bool chosen = false;
  ZeStreamDetails details;     // what the container tells, read for every stream
};

// Every stream of the file with its facts. Each stream is chosen in turn to
// read them, and the original choice is restored.
std::vector<StreamReport> CollectStreams(CZeDecoder& decoder);

const char* SampleFormatName(int format);

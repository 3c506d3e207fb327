// Opening an input and reporting what it holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <duvizeziru/decoder/stream_details.h>

#include <duvizeziru/catalogue/profile_builder.h>

class CZeDecoder;

// Opens path; null with one plain sentence for the user when it cannot be
// read ("cannot read 'x.mp4': the file is damaged or not a media file").
std::unique_ptr<CZeDecoder> OpenSource(const std::string& path, std::string& error);

// Why path cannot be opened for reading ("no such file or directory"), or ""
// when it can.
std::string UnreadableReason(const std::string& path);

ZeSourceFacts ReadSourceFacts(CZeDecoder& decoder);

// Chooses the audio stream a conversion takes when the user names none: the
// first the container marks default that has packets, else the first that
// has packets. False, with the decoder's own choice left, when no stream with
// packets opens.
bool ChooseMainAudio(CZeDecoder& decoder);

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

// Pulling every frame out of a decoder as a host does, and the counts the
// ffprobe CLI gives for the same streams.
#pragma once

#include <stdint.h>

#include <sstream>
#include <string>
#include <vector>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "support/test_paths.h"

// A decoder opened on a UTF-8 path whose threads end before it goes, for
// tests that start it and may leave frames untaken.
class CZeStartedDecoder : public CZeDecoder {
public:
  explicit CZeStartedDecoder(const std::string& path) : CZeDecoder(ZeUtf8ToUtf16(path).c_str()) {}
  ~CZeStartedDecoder() override { ExitDecodeThread(); }
};

struct ZeDecodedTotals {
  int videoFrames = 0;
  long long audioSamples = 0;
  int largestAudioFrame = 0;  // samples per channel
  std::vector<int64_t> videoTimestamps;
  std::vector<int64_t> audioTimestamps;
  std::vector<int> videoWidths;
  std::vector<int> audioRates;
};

// Takes video and audio frames in turn, giving each back at once, until both
// getters return null (or maxFrames of either kind were taken, when > 0).
ZeDecodedTotals ZePullEverything(CZeDecoder& decoder, int maxFrames = 0);
// Samples per channel of an audio frame.
int ZeAudioFrameSamples(const CZeAudioFrame& frame);
// What FFmpeg decodes of the stream with this file index: pictures, and
// samples per channel.
int ZeProbeVideoFrames(const std::string& path, int fileIndex);
long long ZeProbeAudioSamples(const std::string& path, int fileIndex);
// True when no value is below the one before it.
bool ZeNonDecreasing(const std::vector<int64_t>& values);




inline int ZeAudioFrameSamples(const CZeAudioFrame& frame) {
  int bytesPerFrame = frame.GetBitsPerSampleFormat() / 8 * frame.GetChannel();
  return bytesPerFrame > 0 ? frame.GetDataSize() / bytesPerFrame : 0;
}

inline ZeDecodedTotals ZePullEverything(CZeDecoder& decoder, int maxFrames) {
  ZeDecodedTotals totals;
  bool videoDone = !decoder.VideoStreamValidate();
  bool audioDone = !decoder.AudioStreamValidate();
  while (!videoDone || !audioDone) {
    if (!videoDone) {
      CZeVideoFrame* frame = decoder.GetNextVideoFrame();
      videoDone = !frame;
      if (frame) {
        ++totals.videoFrames;
        totals.videoTimestamps.push_back(frame->GetTimestamp());
        totals.videoWidths.push_back(frame->GetFrameWidth());
        frame->SignalSemaSucceed();
        if (maxFrames > 0 && totals.videoFrames >= maxFrames) videoDone = true;
      }
    }
    if (!audioDone) {
      CZeAudioFrame* frame = decoder.GetNextAudioFrame();
      audioDone = !frame;
      if (frame) {
        int samples = ZeAudioFrameSamples(*frame);
        totals.audioSamples += samples;
        if (samples > totals.largestAudioFrame) totals.largestAudioFrame = samples;
        totals.audioTimestamps.push_back(frame->GetTimestamp());
        totals.audioRates.push_back(frame->GetSampleRate());
        frame->SignalSemaSucceed();
        if (maxFrames > 0 && static_cast<int>(totals.audioTimestamps.size()) >= maxFrames)
          audioDone = true;
      }
    }
  }
  return totals;
}

namespace ze_probe_detail {

inline std::string probe(const std::string& path, int fileIndex, const std::string& what) {
  return ZeRunCommand("ffprobe -v error -select_streams " + std::to_string(fileIndex) + " " +
                      what + " -of csv=p=0 '" + path + "'");
}

}  // namespace ze_probe_detail

inline int ZeProbeVideoFrames(const std::string& path, int fileIndex) {
  return std::stoi(ze_probe_detail::probe(path, fileIndex, "-count_frames -show_entries stream=nb_read_frames"));
}

inline long long ZeProbeAudioSamples(const std::string& path, int fileIndex) {
  std::istringstream lines(ze_probe_detail::probe(path, fileIndex, "-show_entries frame=nb_samples"));
  long long total = 0;
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) total += std::stoll(line);
  return total;
}

inline bool ZeNonDecreasing(const std::vector<int64_t>& values) {
  for (size_t i = 1; i < values.size(); ++i)
    if (values[i] < values[i - 1]) return false;
  return true;
}

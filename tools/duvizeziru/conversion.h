// The road of one conversion: decoder frames in, a finished output file out,
// with constant-rate video and audio kept in step with it.
#pragma once

#include <atomic>
#include <string>

#include "progress.h"

class CZeDecoder;
class CZeMuxer;
class CZeMuxerContext;

struct ConversionOptions {
  double startSeconds = 0;      // cut start; 0 = from the beginning
  double durationSeconds = -1;  // cut length; < 0 = to the end
  bool burnSubtitles = false;   // needs a chosen subtitle stream
  bool deinterlace = false;
  ProgressMode progress = ProgressMode::None;
};

struct ConversionResult {
  bool ok = false;
  bool interrupted = false;
  long long videoFrames = 0;     // pictures written
  long long audioSamples = 0;    // samples per channel handed to the muxer
  double seconds = 0;            // output length
  std::string error;
};

// Set from a signal handler: the conversion stops taking frames, finishes
// the file and reports interrupted.
extern std::atomic<bool> g_stopConversion;

// Runs the whole conversion from decoder (streams already chosen, threads
// not started) into a muxer made here for outputPath and profile (already
// fitted to the source). On failure the output is removed.
ConversionResult RunConversion(CZeDecoder& decoder, CZeMuxerContext& profile,
                               const std::string& outputPath, const ConversionOptions& options);

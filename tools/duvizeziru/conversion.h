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
  bool finished = false;         // the muxer completed the file
  bool wroteMedia = false;       // a picture (video profiles) or a sample went in
  long long videoFrames = 0;     // pictures written
  long long audioSamples = 0;    // samples per channel handed to the muxer
  double seconds = 0;            // output length
  std::string error;
};

// Set from a signal handler: the conversion stops taking frames, finishes
// the file and reports interrupted.
extern std::atomic<bool> g_stopConversion;

// Runs the whole conversion from decoder (streams already chosen, threads
// not started) into a muxer made here for writePath and profile (already
// fitted to the source). Whether the file written is kept is the caller's
// choice; nothing is removed here.
ConversionResult RunConversion(CZeDecoder& decoder, CZeMuxerContext& profile,
                               const std::string& writePath, const ConversionOptions& options);

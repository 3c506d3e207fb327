// The road of one conversion: decoder frames in, a finished output file out,
// with constant-rate video and audio kept in step with it.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>

#include <duvizeziru/muxer/encoder_tuning.h>

class CZeDecoder;
class CZeMuxerContext;

struct LoopOptions {
  double startSeconds = 0;      // cut start; 0 = from the beginning
  double durationSeconds = -1;  // cut length; < 0 = to the end
  bool burnSubtitles = false;   // needs a chosen subtitle stream
  bool softSubtitles = false;   // written as the profile's subtitle track
  std::string subtitleHeader;   // the styles header of a text track's events
  // Where the subtitles come from (a subtitle file, its stream chosen and
  // its threads not started); null: the input's own chosen stream.
  CZeDecoder* subtitleSource = nullptr;
  bool deinterlace = false;
  ZeEncoderTuning videoTuning;  // beyond what the profile stores
  // The kinds written from the source's packets instead of encoded.
  bool copyVideo = false, copyAudio = false;
};

struct LoopResult {
  bool ok = false;
  bool interrupted = false;
  bool finished = false;         // the muxer completed the file
  bool wroteMedia = false;       // a picture (video profiles) or a sample went in
  long long videoFrames = 0;     // pictures written
  long long audioSamples = 0;    // samples per channel handed to the muxer
  double seconds = 0;            // output length
  double secondsTotal = 0;       // what the run set out to write; 0 when unknown
  int storageError = 0;          // errno of a write the file system refused (ENOSPC...); 0 when none
  double startSeconds = 0;       // source time of the output's zero: a copied video starts at a key frame
  std::string error;
};

// Output seconds written, the length aimed at (0 when unknown), pictures
// written; last is true once, when the output is finished.
using LoopProgress = std::function<void(double doneSeconds, double totalSeconds, int64_t pictures, bool last)>;

// Runs the whole conversion from decoder (streams already chosen, threads
// not started) into a muxer made here for writePath and profile (already
// fitted to the source). Once stop is set, no more frames are taken and the
// file is finished. Whether the file written is kept is the caller's choice;
// nothing is removed here.
LoopResult RunConversionLoop(CZeDecoder& decoder, CZeMuxerContext& profile, const std::string& writePath,
                             const LoopOptions& options, std::atomic<bool>& stop, const LoopProgress& progress);

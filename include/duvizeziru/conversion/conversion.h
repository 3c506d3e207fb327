// A whole conversion as one job: input file in, finished output file out,
// with the profile, the user's choices, progress, cancelling and the rules
// that keep every file the user owns.
#pragma once

#include <stdint.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <duvizeziru/catalogue/profile_builder.h>
#include <duvizeziru/conversion/output_target.h>
#include <duvizeziru/core/export.h>
#include <duvizeziru/input/disc_titles.h>

class CZeMuxerContext;
class CZeConversionState;

// How a job ended. The values are those of the C functions.
enum class ZeConversionStatus {
  Ok = 0,
  Failed = 1,     // the input, the output or an encoder let the job down
  Cancelled = 2,  // stopped by the host; a playable file is kept when anything was written
  Refused = 3,    // the request itself cannot be met (unknown profile, a choice it does not offer)
};

// What a conversion does with the subtitle track it takes.
enum class ZeSubtitleMode {
  Soft = 0,  // kept as a track where the output's container can carry it, else left out with a note
  Burn = 1,  // drawn into the pictures
  None = 2,  // left out
};

// The converter's options. Errors name them as the converter spells them.
struct ZeConversionSettings {
  // The stream choice left to the job (the main audio stream; no subtitles).
  static constexpr long long kAutomaticStream = LLONG_MIN;
  // The latest start and the longest cut: about 31 years, far inside what
  // the library's time units hold even when one is added to the other.
  static constexpr double kLongestSeconds = 1e9;

  std::string profileName;    // a catalogue profile; "" = the default of the output's extension
  std::string cataloguePath;  // "" = ZeDefaultCataloguePath()
  ZeProfileChoices choices;   // size, frame rate, bitrates, quality
  int crf = -1;               // --crf: constant quality on the video codec's scale; -1 = none
  bool constantQuality = false;  // --quality-mode constant: the quality level picks the CRF
  ZeEncoderSpeed speed = ZE_SPEED_PROFILE;  // --speed: the video encoder's speed; default the profile's
  int bitDepth = 0;  // --bit-depth 8 or 10; 0 = 10 for a deeper source with HEVC, VP9 or AV1, else 8
  long long audioStream = kAutomaticStream;     // among the input's audio streams
  // Among its subtitle streams; automatic: the one marked default, else the first.
  long long subtitleStream = kAutomaticStream;
  ZeSubtitleMode subtitles = ZeSubtitleMode::Soft;
  bool burnSubtitles = false;   // the short form of subtitles = Burn
  // A subtitle file (.srt, .ass, .ssa, .vtt) taken instead of the input's
  // streams, and its character set, an iconv name ("" = found from the
  // file: UTF-8 or UTF-16 after a byte-order mark, valid UTF-8, else CP1252).
  std::string subtitleFile;
  std::string subtitleCharset;
  bool deinterlace = false;
  double startSeconds = 0;      // cut start
  double durationSeconds = -1;  // cut length; < 0 = to the end
  // A DVD-Video input's title (0 = the main title) and chapters (0 = the
  // title's first or last); refused for other inputs when set.
  ZeTitleChoice title;
  ZeOverwritePolicy overwrite = ZeOverwritePolicy::Refuse;
  // Streams written from the source's packets, undecoded: asked for (an
  // error when it cannot be), or with copyAuto each kind whose codec is the
  // profile's and whose pictures or sound no choice above changes.
  bool copyVideo = false;
  bool copyAudio = false;
  bool copyAuto = false;
};

struct ZeConversionProgress {
  double fraction = 0;      // 0..1 of what is converted; 0 while the length is unknown
  double secondsDone = 0;   // output time written
  double secondsTotal = 0;  // the output's expected length; 0 when unknown
  int64_t pictures = 0;     // pictures written
  double fps = 0;           // pictures written per second of wall time
  double secondsElapsed = 0;  // wall time since converting began
  bool last = false;        // the final figures, once the output is finished
};

struct ZeConversionOutcome {
  ZeConversionStatus status = ZeConversionStatus::Failed;
  std::string message;      // one sentence for the user; "" when ok
  std::string profileName;  // the catalogue profile used (or the name a given profile came with)
  std::string writtenPath;  // the output kept ("" when none); with Rename, the free name chosen
  double seconds = 0;       // output length
  double secondsTotal = 0;  // what the job set out to write; 0 when unknown
  int64_t pictures = 0;
  int64_t audioSamples = 0;  // per channel
  // Where the output starts in the source: before the start asked when
  // copied video starts at the key frame before it.
  double startSeconds = 0;
  bool copiedVideo = false, copiedAudio = false;  // written from the source's packets
  // What the user should know of a job that did not fail for it (a subtitle
  // track the container cannot carry), one sentence each.
  std::vector<std::string> notes;
};

// One conversion. Set it up, then run() it on any thread; requestStop() may
// be called from any thread or a signal handler meanwhile. A job runs once.
class ZE_EXPORT CZeConversion {
public:
  // Called as pictures and sound are written, on the thread running the job;
  // returning false cancels (the file written so far is finished). The last
  // call's return value is ignored.
  using ProgressCallback = std::function<bool(const ZeConversionProgress&)>;

  CZeConversion(const std::string& inputPath, const std::string& outputPath);
  ~CZeConversion();
  CZeConversion(const CZeConversion&) = delete;
  CZeConversion& operator=(const CZeConversion&) = delete;

  void setSettings(const ZeConversionSettings& settings);
  // Converts with a copy of profile (from a blob, or built by the host)
  // instead of a catalogue profile; name is what the outcome calls it. The
  // user's choices in the settings still apply.
  void setProfile(const CZeMuxerContext& profile, const std::string& name = "");
  void setProgressCallback(ProgressCallback callback);

  // Runs the job to its end. Nothing throws.
  ZeConversionOutcome run();

  // Asks a running (or not yet started) job to stop: no more frames are
  // taken and the output is finished. Async-signal-safe.
  void requestStop();
  bool stopRequested() const;

private:
  CZeConversionState* m_state;
};

// A conversion's profile, before any file is opened: the catalogue entry
// named, the given profile, or else the default of the output's extension;
// a profile whose container does not take the output's extension is
// refused (an output name without one is taken as it is).
struct ZeChosenProfile {
  std::unique_ptr<CZeMuxerContext> profile;  // null when it cannot be had
  std::string name;                          // catalogue name or the given profile's name
  std::vector<std::string> extensions;       // the container's; first the one new outputs get
  ZeEncoderTuning tuning;                    // the catalogue entry's video tuning, for a given profile too
  ZeConversionStatus status = ZeConversionStatus::Ok;  // Failed or Refused without a profile
  std::string error;
};

// given, when not null, is copied; profileName is then ignored.
ZE_EXPORT ZeChosenProfile ZeChooseProfile(const std::string& cataloguePath, const std::string& profileName,
                                          const CZeMuxerContext* given, const std::string& givenName,
                                          const std::string& outputPath);

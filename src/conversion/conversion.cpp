/*
 * Runs one conversion job from paths and settings to a finished output file. CZeConversion is the
 * outer shell: its setters fill a CZeConversionState, whose run() settles the profile, quality and
 * times, opens the input, fits the streams and profile to each other, and only then prepares the
 * output and enters the conversion loop. settle() reads the result back and commits or discards
 * it. Setters must come before run(), which works once per object; the stop flag is the state
 * shared with other threads and signal handlers.
 */
#include <duvizeziru/conversion/conversion.h>

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <new>

#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>
#include <duvizeziru/profiles/muxer_id.h>

#include "conversion/bit_depth_choice.h"
#include "conversion/constant_quality_choice.h"
#include "conversion/conversion_loop.h"
#include "conversion/stream_copy_choice.h"
#include "conversion/subtitle_file_source.h"
#include "conversion/subtitle_track_choice.h"
#include "conversion/title_cut.h"
#include "muxer/encoder_limits.h"

class CZeConversionState {
public:
  CZeConversionState(const std::string& input, const std::string& output) : input(input), output(output) {}

  ZeConversionOutcome run();

  std::string input, output;
  ZeConversionSettings settings;
  std::unique_ptr<CZeMuxerContext> given;
  std::string givenName;
  CZeConversion::ProgressCallback progress;
  // Set by requestStop() or by a progress callback that answers false, and polled by the
  // conversion loop. Nothing clears it, so a stop requested before run() counts too.
  std::atomic<bool> stop{false};
  bool ran = false;

private:
  // Returns the shared outcome rather than a fresh one, so that the profile name, notes and counts
  // gathered so far reach the caller with the error.
  ZeConversionOutcome failure(ZeConversionStatus status, const std::string& message) {
    outcome.status = status;
    outcome.message = message;
    return outcome;
  }
  bool chooseStreams(CZeDecoder& decoder, std::string& error);
  // Burning wins over the subtitles setting: with burnSubtitles set, even None becomes Burn.
  ZeSubtitleMode subtitleMode() const {
    return settings.burnSubtitles ? ZeSubtitleMode::Burn : settings.subtitles;
  }
  bool subtitlesWanted() const { return subtitleMode() != ZeSubtitleMode::None; }
  bool openSubtitleFile(CZeSubtitleFileSource& file, std::string& error, bool& refusedRequest);
  bool sourceSuits(CZeDecoder& decoder, CZeMuxerContext& profile, std::string& error);
  void report(double done, double total, int64_t pictures, bool last);
  ZeConversionOutcome settle(CZeOutputTarget& target, LoopResult result);

  ZeConversionOutcome outcome;
  // Taken just before the loop, so that opening and checking the files does not lower the reported
  // pictures per second.
  std::chrono::steady_clock::time_point started;
  bool promisesVideo = false, promisesAudio = false;  // what the profile's output holds
};

static_assert(std::atomic<bool>::is_always_lock_free, "a stop request must be safe in a signal handler");

namespace {

bool validStream(long long index, int count) { return index >= 0 && index < count; }

// Fits a system message into the middle of a sentence: "No space left on device" becomes "no space
// left on device". The cast is needed because tolower is undefined for negative char values.
std::string LowerFirst(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// A codec entry with internal id 0 counts as no encoder, just like a null one. The range check and
// the promises settle() verifies both rely on this.
bool Encodes(CZeEncodecContext* codec) { return codec && codec->getCodecInterlID() != 0; }

// The encoders' ranges, checked before any file is opened, so that a value
// no encoder takes (a picture smaller than its minimum, a bitrate of 0 from
// a blob) is named instead of "the output could not be opened".
bool SettingsInRange(CZeMuxerContext& profile, std::string& error) {
  for (CZeEncodecContext* codec : {profile.getUsedVideoCodec(), profile.getUsedAudioCodec()}) {
    if (!Encodes(codec)) continue;
    std::string problem = ZeEncodeContextProblem(codec);
    if (!problem.empty()) {
      error = "the profile's encoder cannot take its settings: " + problem;
      return false;
    }
  }
  return true;
}

// Times become whole time units: a time that does not fit is refused before
// any cast (a negative duration means "to the end").
bool TimeFits(double seconds) {
  // NaN and infinity are refused here. Negative values pass, and run() judges them separately for
  // start and duration.
  return std::isfinite(seconds) && seconds <= ZeConversionSettings::kLongestSeconds;
}

std::string TimeLimit() {
  return "must be a number of seconds up to " +
         std::to_string(static_cast<long long>(ZeConversionSettings::kLongestSeconds));
}

}  // namespace

// Chooses the streams asked for; an index counts the streams of its kind.
bool CZeConversionState::chooseStreams(CZeDecoder& d, std::string& error) {
  const long long automatic = ZeConversionSettings::kAutomaticStream;
  long long audio = settings.audioStream;
  if (audio != automatic) {
    // The range is checked on the wide value before the cast to int; 4294967296 would otherwise
    // typically wrap to 0 and select the first stream.
    if (!validStream(audio, d.GetAudioStreamCount()) || !d.SetAudioStreamIndex(static_cast<int>(audio))) {
      error = "--audio-stream " + std::to_string(audio) + ": the input has " +
              std::to_string(d.GetAudioStreamCount()) + " audio streams (0 to " +
              std::to_string(d.GetAudioStreamCount() - 1) + ") whose decoders must open";
      return false;
    }
  } else {
    ZeChooseMainAudio(d);
  }
  // A subtitle file takes the place of the input's streams.
  if (subtitlesWanted() && settings.subtitleFile.empty())
    return ZeChooseSubtitleStream(d, settings.subtitleStream, error);
  return true;
}

// A subtitle file replaces the input's subtitle streams, so it goes with
// neither a choice among them nor with no subtitles at all.
bool CZeConversionState::openSubtitleFile(CZeSubtitleFileSource& file, std::string& error,
                                          bool& refusedRequest) {
  // Set first because the conflicts found below lie in the request itself. run() reads the flag to
  // choose between Refused and Failed, and open() gets it for its own errors.
  refusedRequest = true;
  if (settings.subtitleFile.empty()) return true;
  if (!subtitlesWanted()) {
    error = "--subtitle-file does not go with --subtitles none";
    return false;
  }
  if (settings.subtitleStream != ZeConversionSettings::kAutomaticStream) {
    error = "--subtitle-stream picks one of the input's subtitle streams, which --subtitle-file replaces";
    return false;
  }
  return file.open(settings.subtitleFile, settings.subtitleCharset, error, refusedRequest);
}

// A source that cannot give this profile what it needs, or ends before the
// cut starts: a failed job, found before any output is opened.
bool CZeConversionState::sourceSuits(CZeDecoder& decoder, CZeMuxerContext& profile, std::string& error) {
  ZeSourceFacts source = ZeReadSourceFacts(decoder);
  std::string shown = "'" + input + "'";
  if (profile.getUsedVideoCodec() && !source.hasVideo) {
    std::vector<ZeCatalogueProfile> profiles;
    std::string ignored;
    // Loaded only to suggest audio profiles in the message. A catalogue error is dropped, so that
    // the missing video stays the reported reason.
    ZeLoadCatalogue(settings.cataloguePath.empty() ? ZeDefaultCataloguePath() : settings.cataloguePath,
                    profiles, ignored);
    error = "cannot convert " + shown + ": it has no video for this profile; audio profiles: " +
            ZeAudioProfileNames(profiles);
  } else if (!profile.getUsedVideoCodec() && !source.hasAudio) {
    error = "cannot convert " + shown + ": it has no audio for this audio-only profile";
  } else if (settings.startSeconds > 0 && decoder.GetFileLength() > 0 &&
             ZeSecondsToTimeUnits(settings.startSeconds, ZeRounding::Down) >= decoder.GetFileLength()) {
    // The start is at or past the known end: a 60 s file refuses a start of 60 s. A length of 0 or
    // less skips this test.
    char text[160];
    snprintf(text, sizeof(text), ": it ends at %.2f s, before the start time %.2f s",
             ZeTimeUnitsToSeconds(decoder.GetFileLength()), settings.startSeconds);
    error = "cannot convert " + shown + text;
  } else {
    return true;
  }
  return false;
}

void CZeConversionState::report(double done, double total, int64_t pictures, bool last) {
  if (!progress) return;
  ZeConversionProgress p;
  p.secondsDone = done;
  p.secondsTotal = total;
  // Done can run past an estimated total: 10.04 s of 10 s is shown as 1.0. An unknown total of 0
  // keeps the fraction at 0 instead of dividing by it.
  p.fraction = total > 0 ? std::min(1.0, done / total) : 0;
  p.pictures = pictures;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  p.fps = elapsed > 0 ? pictures / elapsed : 0;
  p.secondsElapsed = elapsed;
  p.last = last;
  // The answer to the last report is ignored: the loop is over, and a stop flag set now would make
  // stopRequested() claim a cancellation that did not happen.
  if (!progress(p) && !last) stop.store(true);
}

namespace {

// Reads a finished file back as any host would: one the library cannot
// open, or without the stream its profile promises, is no conversion.
std::string UnreadableOutput(const std::string& path, bool video, bool audio) {
  // An empty return means the file is readable. The opening error is dropped in favour of a
  // message about the written file.
  std::string error;
  std::unique_ptr<CZeDecoder> written = ZeOpenSource(path, error);
  if (!written) return "the file written cannot be read back";
  if (video && !written->VideoStreamValidate()) return "the file written has no readable video";
  if (audio && !written->AudioStreamValidate()) return "the file written has no readable audio";
  return "";
}

}  // namespace

// Puts a finished file in place, or leaves the old output as it was. A
// cancelled job keeps what it wrote when it wrote anything at all.
ZeConversionOutcome CZeConversionState::settle(CZeOutputTarget& target, LoopResult result) {
  // A device, a pipe or standard output cannot be read again.
  if (result.ok && !target.isDirect()) {
    // Checked at the write path before commit(), so that a file failing the test is discarded
    // instead of replacing the old output.
    result.error = UnreadableOutput(target.writePath(), promisesVideo, promisesAudio);
    result.ok = result.error.empty();
  }
  // Copied before the first return, so that cancelled and failed jobs report how far they came.
  outcome.seconds = result.seconds;
  outcome.secondsTotal = result.secondsTotal;
  outcome.pictures = result.videoFrames;
  outcome.audioSamples = result.audioSamples;
  outcome.startSeconds = result.startSeconds;
  const std::string& shownOutput = target.path();
  // The muxer must have closed the file in either case. A job stopped after 12 s of written
  // pictures has ok false but interrupted and wroteMedia true: its file is kept, and the status is
  // still Cancelled.
  bool keep = result.finished && (result.ok || (result.interrupted && result.wroteMedia));
  std::string error;
  if (!keep) target.discard();
  if (keep && !target.commit(error))
    return failure(result.interrupted ? ZeConversionStatus::Cancelled : ZeConversionStatus::Failed, error);
  // Set only after a successful commit, so a path here means that the output is in place.
  if (keep) outcome.writtenPath = shownOutput;
  // Tested ahead of the storage errors: a stopped job reads as Cancelled even if a write failed as
  // well.
  if (result.interrupted) {
    return failure(ZeConversionStatus::Cancelled,
                   keep ? "interrupted: " + shownOutput + " holds the first " + std::to_string(result.seconds) + " s"
                        : "interrupted before anything was written; " + shownOutput + " not written");
  }
  // The loop may at the same time carry a vaguer error such as "the video encoder keeps failing";
  // the saved errno names the real cause, so it goes first.
  if (result.storageError == ENOSPC || result.storageError == EDQUOT)
    return failure(ZeConversionStatus::Failed, "disk full writing '" + shownOutput + "'");
  if (result.storageError)
    return failure(ZeConversionStatus::Failed, "cannot write '" + shownOutput + "': " + LowerFirst(strerror(result.storageError)));
  if (!result.ok) {
    // rfind at position 0 tests for a prefix. "cannot seek to the start time" stands as it is,
    // while "no frame could be decoded" gets both paths in front.
    return failure(ZeConversionStatus::Failed,
                   result.error.rfind("cannot ", 0) == 0
                       ? result.error
                       : "cannot convert '" + input + "' to '" + shownOutput + "': " + result.error);
  }
  outcome.status = ZeConversionStatus::Ok;
  return outcome;
}

ZeConversionOutcome CZeConversionState::run() {
  const ZeConversionStatus failed = ZeConversionStatus::Failed, refused = ZeConversionStatus::Refused;
  if (ran) return failure(refused, "a conversion job runs once");
  // Set before any check, so a refused attempt uses up the job as well.
  ran = true;
  std::string error;
  CZeOutputTarget target(output);
  if (!target.check({input}, error)) return failure(failed, error);
  ZeChosenProfile chosen = ZeChooseProfile(settings.cataloguePath, settings.profileName, given.get(),
                                           givenName, output);
  outcome.profileName = chosen.name;
  if (!chosen.profile) return failure(chosen.status, chosen.error);
  // A copy, because choosing a constant quality resets the level to -1. ZeFitProfile below must
  // get this changed copy, or the level would count a second time.
  ZeProfileChoices choices = settings.choices;
  int crf = -1;
  if (!ZeChooseConstantQuality(settings, *chosen.profile, choices, crf, error)) return failure(refused, error);
  // Both limits come before the sign checks: NaN compares false with everything and would slip
  // past those.
  if (!TimeFits(settings.startSeconds)) return failure(refused, "--start " + TimeLimit());
  if (!TimeFits(settings.durationSeconds)) return failure(refused, "--duration " + TimeLimit());
  if (settings.startSeconds < 0) return failure(refused, "--start cannot be negative");
  if (settings.durationSeconds == 0) return failure(refused, "--duration must be above 0");
  if (!target.admit({input}, settings.overwrite, error)) return failure(failed, error);
  // Holds the title to open and the start and duration the loop uses; from here on these replace
  // the times in settings.
  ZeTitleCut cut;
  if (!ZeCutTitle(input, settings, &cut, &error)) return failure(refused, error);
  std::unique_ptr<CZeDecoder> decoder = ZeOpenSource(input, error, cut.title);
  if (!decoder) return failure(failed, error);
  if (!chooseStreams(*decoder, error)) return failure(refused, error);
  // Has to live until the loop returns, as options.subtitleSource points at its decoder.
  CZeSubtitleFileSource subtitleFile;
  bool fileRefused = false;
  if (!openSubtitleFile(subtitleFile, error, fileRefused)) return failure(fileRefused ? refused : failed, error);
  for (const std::string& note : subtitleFile.notes()) outcome.notes.push_back(note);
  if (!sourceSuits(*decoder, *chosen.profile, error)) return failure(failed, error);
  if (!ZeFitProfile(*chosen.profile, ZeReadSourceFacts(*decoder), choices, error))
    return failure(refused, error);
  // Runs after ZeFitProfile, so that the encoders' limits are applied to the profile as it will be
  // used.
  if (!SettingsInRange(*chosen.profile, error)) return failure(refused, error);
  int bitDepth = 8;
  if (!ZeChooseBitDepth(settings.bitDepth, *chosen.profile, ZeSourceBitDepth(*decoder), bitDepth, error))
    return failure(refused, error);
  ZeStreamCopyChoice copies;
  if (!ZeChooseStreamCopies(settings, *decoder, *chosen.profile, copies, error)) return failure(refused, error);
  CZeDecoder& subtitleSource = subtitleFile.decoder() ? *subtitleFile.decoder() : *decoder;
  ZeSubtitlePlan subtitles = ZePlanSubtitles(subtitleSource, subtitleMode(), *chosen.profile);
  if (subtitles.note.empty() && subtitleFile.decoder() && !subtitles.burn && subtitles.softCodec == ZE_CODEC_NONE)
    subtitles.note = "the subtitle file is left out: the output has no pictures";
  // A note does not stop the job; it travels in the outcome beside the result.
  if (!subtitles.note.empty()) outcome.notes.push_back(subtitles.note);
  if (!target.prepare(error)) return failure(failed, error);
  // Recorded for settle(), which looks for exactly these streams when it reads the file back.
  promisesVideo = Encodes(chosen.profile->getUsedVideoCodec());
  promisesAudio = Encodes(chosen.profile->getUsedAudioCodec());

  LoopOptions options;
  options.startSeconds = cut.startSeconds;
  options.durationSeconds = cut.durationSeconds;
  options.burnSubtitles = subtitles.burn;
  options.softSubtitles = subtitles.softCodec != ZE_CODEC_NONE;
  options.subtitleHeader = subtitles.assHeader;
  options.subtitleSource = subtitleFile.decoder();
  options.deinterlace = settings.deinterlace;
  options.videoTuning = chosen.tuning;
  // The profile's tuning is the base. crf and bitDepth replace its values outright, a crf of -1
  // included, whereas speed is replaced only when the user chose one.
  options.videoTuning.crf = crf;
  if (settings.speed != ZE_SPEED_PROFILE) options.videoTuning.speed = settings.speed;
  options.videoTuning.bitDepth = bitDepth;
  // The frame editing steps work on 8-bit pictures; without them deeper
  // pictures keep their depth on the way to the encoder.
  decoder->SetKeepDeepPictures(bitDepth > 8 && !settings.deinterlace && !settings.burnSubtitles);
  options.copyVideo = copies.video;
  options.copyAudio = copies.audio;
  outcome.copiedVideo = copies.video;
  outcome.copiedAudio = copies.audio;
  started = std::chrono::steady_clock::now();
  LoopProgress onProgress = [this](double done, double total, int64_t pictures, bool last) {
    report(done, total, pictures, last);
  };
  LoopResult result = RunConversionLoop(*decoder, *chosen.profile, target.writePath(), options, stop, onProgress);
  // Closes the input before settle() reopens the written file and moves it into place.
  decoder.reset();
  return settle(target, result);
}

CZeConversion::CZeConversion(const std::string& inputPath, const std::string& outputPath)
    : m_state(new CZeConversionState(inputPath, outputPath)) {}

// Whatever might still call requestStop(), such as a signal handler, has to be detached before
// this, since it reaches through m_state.
CZeConversion::~CZeConversion() { delete m_state; }

void CZeConversion::setSettings(const ZeConversionSettings& settings) { m_state->settings = settings; }

void CZeConversion::setProfile(const CZeMuxerContext& profile, const std::string& name) {
  // The job works on its own clone, so the caller may change or destroy the profile afterwards.
  m_state->given.reset(profile.clone());
  m_state->givenName = name;
}

// The callback is called from within run(), between writes, so a slow one holds up the conversion.
void CZeConversion::setProgressCallback(ProgressCallback callback) { m_state->progress = std::move(callback); }

ZeConversionOutcome CZeConversion::run() {
  // Whatever a job that threw had written goes with its output target; the
  // answer reads like that of every other failed run.
  std::string why;
  try {
    return m_state->run();
  } catch (const std::bad_alloc&) {
    why = "memory ran out";
  } catch (const std::exception& e) {
    why = e.what();
  }
  // A fresh outcome: notes and counts gathered before the throw are not carried over. Building the
  // message can itself run out of memory, hence the second try.
  ZeConversionOutcome outcome;
  try {
    outcome.message = "cannot convert '" + m_state->input + "' to '" + m_state->output + "': " + why;
  } catch (const std::bad_alloc&) {
    outcome.message = "out of memory";  // short enough to need no allocation
  }
  return outcome;
}

// Returns at once without waiting. The loop notices the flag at its next check and still finishes
// the file, so that settle() can keep what was written.
void CZeConversion::requestStop() { m_state->stop.store(true); }

bool CZeConversion::stopRequested() const { return m_state->stop.load(); }

/*
 * Runs conversions and probes media for C hosts. A job wraps one conversion: the host creates it,
 * runs it and destroys it, or lets ZeConvert do all three. A run copies the host's options into a
 * full-size struct, turns them into settings and copies the outcome back through report, which
 * also sets the thread's last error on failure. Both structs carry their size, so a host built
 * with a shorter struct still works.
 */
#include <duvizeziru/conversion/conversion_c.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include <duvizeziru/api/last_error.h>
#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "api/c_text.h"
#include "api/conversion_options.h"
#include "api/thread_texts.h"

struct ZeConversionJob {
  ZeConversionJob(const char* input, const char* output) : conversion(input, output) {}
  CZeConversion conversion;
};

namespace {

// Translated rather than cast, so the C constant and the library's own need not share a value.
// Other indexes pass unchanged.
long long streamChoice(int32_t index) {
  return index == ZE_STREAM_AUTOMATIC ? ZeConversionSettings::kAutomaticStream : index;
}

// An unknown number falls to Refuse, so a bad value does not select overwriting.
ZeOverwritePolicy policyOf(int32_t overwrite) {
  if (overwrite == ZE_OVERWRITE_REPLACE) return ZeOverwritePolicy::Overwrite;
  if (overwrite == ZE_OVERWRITE_RENAME) return ZeOverwritePolicy::Rename;
  return ZeOverwritePolicy::Refuse;
}

ZeConversionSettings settingsOf(const ZeConversionOptions& o) {
  ZeConversionSettings s;
  s.profileName = ZeTextIn(o.profileName);
  s.cataloguePath = ZeTextIn(o.cataloguePath);
  s.choices = ZeProfileChoicesOf(o);
  s.audioStream = streamChoice(o.audioStream);
  s.subtitleStream = streamChoice(o.subtitleStream);
  s.burnSubtitles = o.burnSubtitles != 0;
  // With neither value, s.subtitles keeps the default that ZeConversionSettings gives it.
  if (o.subtitles == ZE_SUBTITLES_BURN) s.subtitles = ZeSubtitleMode::Burn;
  if (o.subtitles == ZE_SUBTITLES_NONE) s.subtitles = ZeSubtitleMode::None;
  s.subtitleFile = ZeTextIn(o.subtitleFile);
  s.subtitleCharset = ZeTextIn(o.subtitleCharset);
  s.deinterlace = o.deinterlace != 0;
  s.startSeconds = o.startSeconds;
  s.durationSeconds = o.durationSeconds;
  s.overwrite = policyOf(o.overwrite);
  s.crf = o.crf;
  s.constantQuality = o.qualityMode == ZE_QUALITY_MODE_CONSTANT;
  s.title.title = o.title;
  s.title.firstChapter = o.firstChapter;
  s.title.lastChapter = o.lastChapter;
  // Out of range: the profile's speed, as for a host that predates it.
  s.speed = o.speed >= ZE_SPEED_FASTEST && o.speed <= ZE_SPEED_SLOWEST ? static_cast<ZeEncoderSpeed>(o.speed)
                                                                      : ZE_SPEED_PROFILE;
  s.bitDepth = o.bitDepth;
  // copyStreams is a set of bits, each tested by itself, so a host can combine them.
  s.copyVideo = (o.copyStreams & ZE_COPY_VIDEO) != 0;
  s.copyAudio = (o.copyStreams & ZE_COPY_AUDIO) != 0;
  s.copyAuto = (o.copyStreams & ZE_COPY_AUTO) != 0;
  return s;
}

// Writes the fields the caller's struct has room for.
int32_t report(const ZeConversionOutcome& outcome, ZeConversionResult* result) {
  int32_t status = static_cast<int32_t>(outcome.status);
  // Done before the early return below, so a host that passes no result can still read the reason.
  if (outcome.status != ZeConversionStatus::Ok) ZeSetLastError(outcome.message);
  // A size under 4 bytes has no room even for structSize itself, so nothing is written.
  if (!result || result->structSize < sizeof(uint32_t)) return status;
  ZeConversionResult full;
  ZeInitConversionResult(&full);
  full.status = status;
  full.seconds = outcome.seconds;
  full.secondsTotal = outcome.secondsTotal;
  full.pictures = outcome.pictures;
  full.audioSamples = outcome.audioSamples;
  ZeCopyTextOut(outcome.message, full.message, sizeof(full.message));
  ZeCopyTextOut(outcome.profileName, full.profileName, sizeof(full.profileName));
  ZeCopyTextOut(outcome.writtenPath, full.writtenPath, sizeof(full.writtenPath));
  std::string notes;
  // The line break goes in front of each note but the first, so two notes give one break between
  // them and none at the end.
  for (const std::string& note : outcome.notes) notes += (notes.empty() ? "" : "\n") + note;
  ZeCopyTextOut(notes, full.notes, sizeof(full.notes));
  // The copy below overwrites structSize with the library's own size, so the host's figure is kept
  // and put back. A host struct of 64 bytes gets the first 64 bytes of full and still says 64
  // afterwards, ready for another run.
  uint32_t room = result->structSize;
  memcpy(result, &full, std::min<size_t>(room, sizeof(full)));
  result->structSize = room;
  return status;
}

ZeConversionOutcome refusal(const std::string& message) {
  ZeConversionOutcome outcome;
  outcome.status = ZeConversionStatus::Refused;
  outcome.message = message;
  return outcome;
}

}  // namespace

// Zero is the default for the fields not named here; the rest need another value to mean that
// nothing was chosen.
void ZeInitConversionOptions(ZeConversionOptions* options) {
  if (!options) return;
  memset(options, 0, sizeof(*options));
  options->structSize = sizeof(*options);
  options->quality = -1;
  options->audioStream = ZE_STREAM_AUTOMATIC;
  options->subtitleStream = ZE_STREAM_AUTOMATIC;
  options->durationSeconds = -1;
  options->overwrite = ZE_OVERWRITE_REFUSE;
  options->crf = -1;
  options->qualityMode = ZE_QUALITY_MODE_BITRATE;
  options->speed = -1;
  options->bitDepth = 0;
}

void ZeInitConversionResult(ZeConversionResult* result) {
  if (!result) return;
  memset(result, 0, sizeof(*result));
  result->structSize = sizeof(*result);
  // Starts as failed, so a result that no run has filled does not read as a success.
  result->status = ZE_CONVERSION_FAILED;
}

ZeConversionJob* ZeCreateConversionJob(const char* inputPath, const char* outputPath) {
  ZeClearLastError();
  if (!inputPath || !outputPath) {
    ZeSetLastError("an input and an output path are needed");
    return nullptr;
  }
  try {
    return new ZeConversionJob(inputPath, outputPath);
  } catch (const std::exception&) {
    ZeSetLastError("out of memory");
    return nullptr;
  }
}

int32_t ZeRunConversionJob(ZeConversionJob* job, const ZeConversionOptions* given, ZeConversionProgressFn progress,
                           void* user, ZeConversionResult* result) {
  ZeClearLastError();
  if (!job) return report(refusal("no conversion job"), result);
  try {
    ZeConversionOptions options = ZeReadConversionOptions(given);
    job->conversion.setSettings(settingsOf(options));
    if (options.profile) {
      // The handle's real type is checked, so another kind of library object is refused before the
      // conversion sees it.
      const CZeMuxerContext* profile = ZeMuxerContextOfHandle(options.profile);
      if (!profile) return report(refusal("the profile handle is not an output profile"), result);
      job->conversion.setProfile(*profile);
    }
    if (progress) {
      // user goes back to the host as it was given. The host's answer becomes a bool: 0 is false,
      // any other number true.
      job->conversion.setProgressCallback([progress, user](const ZeConversionProgress& p) {
        return progress(user, p.fraction, p.secondsDone, p.fps) != 0;
      });
    }
    return report(job->conversion.run(), result);
  } catch (const std::exception& e) {
    // Only the message is set; the status stays the one a new outcome starts with. Catching here
    // keeps the exception from passing into a C caller.
    ZeConversionOutcome outcome;
    outcome.message = std::string("the conversion failed: ") + e.what();
    return report(outcome, result);
  }
}

// Null is ignored. Nothing is returned here: how the conversion ended comes from
// ZeRunConversionJob.
void ZeStopConversionJob(ZeConversionJob* job) {
  if (job) job->conversion.requestStop();
}

// Deletes the conversion whether it is running or not, so ZeRunConversionJob must have returned
// first.
void ZeDestroyConversionJob(ZeConversionJob* job) { delete job; }

// The job lives only inside this call, so the host gets no handle for ZeStopConversionJob; one
// that needs it creates the job itself.
int32_t ZeConvert(const char* inputPath, const char* outputPath, const ZeConversionOptions* options,
                  ZeConversionProgressFn progress, void* user, ZeConversionResult* result) {
  ZeConversionJob* job = ZeCreateConversionJob(inputPath, outputPath);
  // The text of the last error is copied into the outcome first, because report then sets the last
  // error anew from that copy.
  if (!job) return report(refusal(ZeGetLastErrorUtf8()), result);
  int32_t status = ZeRunConversionJob(job, options, progress, user, result);
  ZeDestroyConversionJob(job);
  return status;
}

// The text returned is a copy the host owns and gives back through ZeFreeText. Null means failure,
// with the reason in error and in the thread's last error.
char* ZeProbeJson(const char* path, char* error, size_t errorSize) {
  ZeClearLastError();
  std::string text, why;
  try {
    if (!path) {
      why = "no path given";
    } else if (ZeProbeMediaJson(path, text, why)) {
      char* copy = static_cast<char*>(malloc(text.size() + 1));
      // One byte more than the text, for the terminator that c_str() supplies to the copy.
      if (copy) {
        memcpy(copy, text.c_str(), text.size() + 1);
        return copy;
      }
      why = "out of memory";
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  ZeTellFailure(why, error, errorSize);
  return nullptr;
}

// Pairs with the malloc in ZeProbeJson; a host's own free may belong to another C runtime. Null
// does nothing.
void ZeFreeText(char* text) { free(text); }

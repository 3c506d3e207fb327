#include <stdio.h>

#include <nlohmann/json.hpp>

#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "commands.h"
#include "conversion.h"
#include "output_target.h"
#include "profile_source.h"
#include "source.h"

namespace {

const std::set<std::string> kValued = {"--profile", "--profile-blob", "--size", "--bitrate",
                                       "--audio-bitrate", "--quality", "--frame-rate", "--audio-stream",
                                       "--subtitle-stream", "--start", "--duration", "--progress"};
const std::set<std::string> kFlags = {"--burn-subtitles", "--deinterlace", "-y", "--overwrite", "-n",
                                      "--no-overwrite"};

bool parseQuality(const std::string& text, int& quality) {
  static const char* const names[] = {"highest", "high", "normal", "low", "lowest"};
  for (int i = 0; i < 5; ++i) {
    if (text == names[i]) {
      quality = i;
      return true;
    }
  }
  return false;
}

bool readChoices(CliOptions& o, ZeProfileChoices& choices, std::string& error) {
  if (o.has("--size")) {
    char tail = 0;
    if (sscanf(o.get("--size").c_str(), "%dx%d%c", &choices.width, &choices.height, &tail) != 2 ||
        choices.width < 8 || choices.height < 8 || choices.width > 2048 || choices.height > 2048) {
      error = "--size wants WIDTHxHEIGHT within 8x8 to 2048x2048, not '" + o.get("--size") + "'";
      return false;
    }
  }
  if (!o.getInt("--bitrate", choices.videoBitrate) ||
      !o.getInt("--audio-bitrate", choices.audioBitrate)) {
    error = o.error();
    return false;
  }
  choices.frameRate = o.get("--frame-rate");
  if (o.has("--quality") && !parseQuality(o.get("--quality"), choices.quality)) {
    error = "--quality is one of highest, high, normal, low, lowest";
    return false;
  }
  return true;
}

// Chooses the streams the user asked for; N counts the streams of its kind.
bool chooseStreams(CliOptions& o, CZeDecoder& d, bool burn, std::string& error) {
  long long audio = -1, subtitle = -1;
  if (!o.getInt("--audio-stream", audio) || !o.getInt("--subtitle-stream", subtitle)) {
    error = o.error();
    return false;
  }
  if (o.has("--audio-stream")) {
    if (audio < 0 || audio >= d.GetAudioStreamCount() || !d.SetAudioStreamIndex(static_cast<int>(audio))) {
      error = "--audio-stream " + std::to_string(audio) + ": the input has " +
              std::to_string(d.GetAudioStreamCount()) + " audio streams (0 to " +
              std::to_string(d.GetAudioStreamCount() - 1) + ") whose decoders must open";
      return false;
    }
  } else {
    ChooseMainAudio(d);
  }
  if (burn && !o.has("--subtitle-stream")) subtitle = 0;
  if (burn || o.has("--subtitle-stream")) {
    if (subtitle < 0 || subtitle >= d.GetSubtitleStreamCount() ||
        !d.SetSubtitleStreamIndex(static_cast<int>(subtitle))) {
      error = "--subtitle-stream " + std::to_string(subtitle) + ": the input has " +
              std::to_string(d.GetSubtitleStreamCount()) + " subtitle streams";
      return false;
    }
  }
  return true;
}

// How a conversion ended: its exit status, the sentence for the user on
// failure, and the figures of the done event.
struct Outcome {
  int status = kExitOk;
  std::string error;
  nlohmann::json figures = nlohmann::json::object();
};

Outcome failure(int status, const std::string& error) {
  Outcome o;
  o.status = status;
  o.error = error;
  return o;
}

// Options that need no file: false with the outcome of the refusal.
bool readOptions(CliOptions& o, ConversionOptions& options, ZeProfileChoices& choices, Outcome& refused) {
  std::string error;
  if (!readChoices(o, choices, error)) {
    refused = failure(kExitUsage, error);
  } else if (!o.getDouble("--start", options.startSeconds) ||
             !o.getDouble("--duration", options.durationSeconds)) {
    refused = failure(kExitUsage, o.error());
  } else if (options.startSeconds < 0) {
    refused = failure(kExitUsage, "--start cannot be negative");
  } else if (o.has("--duration") && options.durationSeconds <= 0) {
    refused = failure(kExitUsage, "--duration must be above 0");
  } else {
    options.burnSubtitles = o.has("--burn-subtitles");
    options.deinterlace = o.has("--deinterlace");
    return true;
  }
  return false;
}

// A source that cannot give this profile what it needs, or ends before the
// cut starts: a failed run, found before any output is opened.
bool sourceSuits(const CommandContext& c, CZeDecoder& decoder, CZeMuxerContext& profile,
                 const std::string& input, const ConversionOptions& options, Outcome& refused) {
  ZeSourceFacts source = ReadSourceFacts(decoder);
  std::string shown = "'" + input + "'";
  if (profile.getUsedVideoCodec() && !source.hasVideo) {
    refused = failure(kExitFailed, "cannot convert " + shown +
                                       ": it has no video for this profile; audio profiles: " +
                                       AudioProfileNames(c));
  } else if (!profile.getUsedVideoCodec() && !source.hasAudio) {
    refused = failure(kExitFailed, "cannot convert " + shown + ": it has no audio for this audio-only profile");
  } else if (options.startSeconds > 0 && decoder.GetFileLength() > 0 &&
             options.startSeconds * ZE_TIME_UNITS_PER_SECOND >= decoder.GetFileLength()) {
    char text[160];
    snprintf(text, sizeof(text), ": it ends at %.2f s, before the start time %.2f s",
             decoder.GetFileLength() / double(ZE_TIME_UNITS_PER_SECOND), options.startSeconds);
    refused = failure(kExitFailed, "cannot convert " + shown + text);
  } else {
    return true;
  }
  return false;
}

// Puts a finished file in place, or leaves the old output as it was. An
// interrupted run keeps what it wrote when it wrote anything at all.
Outcome settleOutput(OutputTarget& target, const ConversionResult& result, const std::string& input,
                     const std::string& output) {
  Outcome outcome;
  outcome.figures = {{"seconds_done", result.seconds},
                     {"frames", result.videoFrames},
                     {"audio_samples", result.audioSamples}};
  if (result.interrupted) outcome.figures["interrupted"] = true;
  bool keep = result.finished && (result.ok || (result.interrupted && result.wroteMedia));
  std::string error;
  if (!keep) target.discard();
  if (keep && !target.commit(error)) {
    outcome.status = result.interrupted ? InterruptedStatus() : kExitFailed;
    outcome.error = error;
  } else if (result.interrupted) {
    outcome.status = InterruptedStatus();
    outcome.error = keep ? "interrupted: " + output + " holds the first " + std::to_string(result.seconds) + " s"
                         : "interrupted before anything was written; " + output + " not written";
  } else if (!result.ok) {
    outcome.status = kExitFailed;
    outcome.error = result.error.rfind("cannot ", 0) == 0
                        ? result.error
                        : "cannot convert '" + input + "' to '" + output + "': " + result.error;
  }
  return outcome;
}

Outcome convert(CommandContext& c, CliOptions& o, ProgressMode mode, RunEvents& events) {
  if (o.positional().size() != 2) return failure(kExitUsage, "usage: duvizeziru convert IN OUT [OPTIONS]");
  const std::string& input = o.positional()[0];
  const std::string& output = o.positional()[1];
  events.note({{"input", input}, {"output", output}, {"profile", nullptr}});
  // A folder or an input as the output is refused before anything else.
  std::string error;
  OutputTarget target(output);
  if (!target.check({input}, error)) {
    events.start();
    return failure(kExitFailed, error);
  }
  ChosenProfile chosen = ChooseProfile(o, c, output);
  if (!chosen.name.empty()) events.note({{"profile", chosen.name}});
  events.start();
  if (!chosen.profile) return failure(chosen.status, chosen.error);

  ConversionOptions options;
  options.progress = mode;
  ZeProfileChoices choices;
  Outcome refused;
  if (!readOptions(o, options, choices, refused)) return refused;
  OverwritePolicy policy;
  if (!ReadOverwritePolicy(o, c, policy, error)) return failure(kExitUsage, error);
  if (!target.admit({input}, policy, error))
    return failure(g_stopConversion.load() ? InterruptedStatus() : kExitFailed, error);
  std::unique_ptr<CZeDecoder> decoder = OpenSource(input, error);
  if (!decoder) return failure(kExitFailed, error);
  if (!chooseStreams(o, *decoder, options.burnSubtitles, error)) return failure(kExitUsage, error);
  if (!sourceSuits(c, *decoder, *chosen.profile, input, options, refused)) return refused;
  if (!ZeFitProfile(*chosen.profile, ReadSourceFacts(*decoder), choices, error))
    return failure(kExitUsage, error);

  if (!target.prepare(error)) return failure(kExitFailed, error);
  ConversionResult result = RunConversion(*decoder, *chosen.profile, target.writePath(), options);
  decoder.reset();
  return settleOutput(target, result, input, output);
}

}  // namespace

int CmdConvert(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, kValued, kFlags);
  ProgressMode mode = ProgressMode::None;
  bool modeKnown = ParseProgressMode(o.get("--progress"), mode);
  if (o.positional().size() == 2 && WritesToStandardOutput(o.positional()[1]))
    SendJsonEventsToStandardError();
  RunEvents events(mode == ProgressMode::Json);
  Outcome outcome = !o.ok()      ? failure(kExitUsage, o.error())
                    : !modeKnown ? failure(kExitUsage, "--progress is one of bar, json, none")
                                 : convert(c, o, mode, events);
  if (outcome.status != kExitOk) {
    Fail(outcome.status, outcome.error);
  } else {
    fprintf(stderr, "duvizeziru: wrote %s (%.2f s, %lld pictures, %lld audio samples)\n",
            o.positional()[1].c_str(), outcome.figures.value("seconds_done", 0.0),
            outcome.figures.value("frames", 0LL), outcome.figures.value("audio_samples", 0LL));
  }
  events.done(outcome.status, outcome.error, outcome.figures);
  return outcome.status;
}

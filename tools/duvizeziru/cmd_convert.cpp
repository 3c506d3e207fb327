#include <stdio.h>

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

bool readChoices(CliOptions& o, ProfileChoices& choices, std::string& error) {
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

// Puts a finished file in place, or leaves the old output as it was. An
// interrupted run keeps what it wrote when it wrote anything at all.
int settleOutput(OutputTarget& target, const ConversionResult& result, const std::string& input,
                 const std::string& output) {
  bool keep = result.finished && (result.ok || (result.interrupted && result.wroteMedia));
  std::string error;
  if (!keep) target.discard();
  if (keep && !target.commit(error))
    return Fail(result.interrupted ? kExitInterrupted : kExitFailed, error);
  if (result.interrupted && !keep)
    return Fail(kExitInterrupted, "interrupted before anything was written; " + output + " not written");
  if (result.interrupted)
    return Fail(kExitInterrupted, "interrupted: " + output + " holds the first " +
                                      std::to_string(result.seconds) + " s");
  if (!result.ok) return Fail(kExitFailed, input + " -> " + output + ": " + result.error);
  fprintf(stderr, "duvizeziru: wrote %s (%.2f s, %lld pictures, %lld audio samples)\n",
          output.c_str(), result.seconds, result.videoFrames, result.audioSamples);
  return kExitOk;
}

}  // namespace

int CmdConvert(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, kValued, kFlags);
  if (!o.ok()) return Fail(kExitUsage, o.error());
  if (o.positional().size() != 2) return Fail(kExitUsage, "usage: duvizeziru convert IN OUT [OPTIONS]");
  const std::string& input = o.positional()[0];
  const std::string& output = o.positional()[1];

  ConversionOptions options;
  ProfileChoices choices;
  std::string error;
  if (!readChoices(o, choices, error)) return Fail(kExitUsage, error);
  if (!o.getDouble("--start", options.startSeconds) ||
      !o.getDouble("--duration", options.durationSeconds))
    return Fail(kExitUsage, o.error());
  if (options.startSeconds < 0) return Fail(kExitUsage, "--start cannot be negative");
  if (o.has("--duration") && options.durationSeconds <= 0)
    return Fail(kExitUsage, "--duration must be above 0");
  if (!ParseProgressMode(o.get("--progress"), options.progress))
    return Fail(kExitUsage, "--progress is one of bar, json, none");
  options.burnSubtitles = o.has("--burn-subtitles");
  options.deinterlace = o.has("--deinterlace");
  OverwritePolicy policy;
  if (!ReadOverwritePolicy(o, c, policy, error)) return Fail(kExitUsage, error);
  ChosenProfile chosen = ChooseProfile(o, c, output);
  if (!chosen.profile) return Fail(chosen.status, chosen.error);
  // Asked only once the command line is known to be good.
  OutputTarget target(output);
  if (!target.admit({input}, policy, error))
    return Fail(g_stopConversion.load() ? kExitInterrupted : kExitFailed, error);
  std::unique_ptr<CZeMuxerContext> profile = std::move(chosen.profile);
  std::unique_ptr<CZeDecoder> decoder = OpenSource(input, error);
  if (!decoder) return Fail(kExitFailed, error);
  if (!chooseStreams(o, *decoder, options.burnSubtitles, error)) return Fail(kExitUsage, error);

  SourceFacts source = ReadSourceFacts(*decoder);
  if (profile->getUsedVideoCodec() && !source.hasVideo) {
    return Fail(kExitFailed, input + " has no video to convert with this profile; audio profiles: " +
                                 AudioProfileNames(c));
  }
  if (!profile->getUsedVideoCodec() && !source.hasAudio)
    return Fail(kExitFailed, input + " has no audio for this audio-only profile");
  if (!FitProfile(*profile, source, choices, error)) return Fail(kExitUsage, error);

  if (!target.prepare(error)) return Fail(kExitFailed, error);
  ConversionResult result = RunConversion(*decoder, *profile, target.writePath(), options);
  decoder.reset();
  return settleOutput(target, result, input, output);
}

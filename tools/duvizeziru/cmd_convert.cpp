/*
 * Converts one input into one output and reports the ending as an exit status, a message and JSON
 * events. CmdConvert parses the command line; convert then checks the output, chooses the profile,
 * reads the options and settles overwriting, in that order, before runJob runs the job. The read
 * functions fill one shared ZeConversionSettings and stop at the first bad option, leaving limits
 * that depend on the profile or the input to the job. Each ending comes back as an Outcome, so it
 * is reported in one place. Stop requests arrive through g_stopConversion and g_runningConversion.
 */
#include <limits.h>
#include <stdio.h>

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "commands.h"
#include "overwrite_prompt.h"
#include "profile_source.h"
#include "progress.h"

namespace {

// Options that are followed by a value; kFlags below lists those that stand alone. The read
// functions ask for these names, so a new option needs an entry here as well as its reader.
const std::set<std::string> kValued = {"--profile", "--profile-blob", "--size", "--bitrate",
                                       "--audio-bitrate", "--quality", "--frame-rate", "--audio-stream",
                                       "--subtitle-stream", "--start", "--duration", "--progress",
                                       "--crf", "--quality-mode", "--channels", "--sample-rate", "--title",
                                       "--chapters", "--speed", "--bit-depth", "--copy", "--subtitles",
                                       "--subtitle-file", "--subtitle-charset"};
const std::set<std::string> kFlags = {"--burn-subtitles", "--deinterlace", "-y", "--overwrite", "-n",
                                      "--no-overwrite", "--copy-video", "--copy-audio"};

// The position in the list is the result, 0 for highest to 4 for lowest, so the order of the names
// matters. An unknown word leaves quality untouched.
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

// --channels N and --sample-rate R: which values are offered depends on the
// profile, which the job checks.
bool readAudioLayout(CliOptions& o, ZeProfileChoices& choices, std::string& error) {
  long long channels = 0, rate = 0;
  if (!o.getInt("--channels", channels) || !o.getInt("--sample-rate", rate)) {
    error = o.error();
    return false;
  }
  // The range is tested only when the option was given, so the starting 0 can stand for "not
  // given" while an explicit 0 is refused.
  if (o.has("--channels") && (channels < 1 || channels > 8)) {
    error = "--channels is a count of 1 to 8, not '" + o.get("--channels") + "'";
    return false;
  }
  // The upper bound lets the cast to int below keep its value.
  if (o.has("--sample-rate") && (rate < 1 || rate > INT_MAX)) {
    error = "--sample-rate is a rate in Hz, such as 48000, not '" + o.get("--sample-rate") + "'";
    return false;
  }
  choices.channels = static_cast<int>(channels);
  choices.sampleRate = static_cast<int>(rate);
  return true;
}

bool readChoices(CliOptions& o, ZeProfileChoices& choices, std::string& error) {
  if (o.has("--size")) {
    char tail = 0;
    // The extra %c catches trailing text: "720x576" fills two fields and passes, "720x576p" fills
    // three and "720x" only one, so both are refused.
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
  if (!readAudioLayout(o, choices, error)) return false;
  // An absent --quality leaves the value that choices already holds.
  if (o.has("--quality") && !parseQuality(o.get("--quality"), choices.quality)) {
    error = "--quality is one of highest, high, normal, low, lowest";
    return false;
  }
  return true;
}

// --crf N and --quality-mode: the range of N depends on the profile's codec,
// which the job checks.
bool readConstantQuality(CliOptions& o, ZeConversionSettings& settings, std::string& error) {
  long long crf = -1;
  if (!o.getInt("--crf", crf)) {
    error = o.error();
    return false;
  }
  if (o.has("--crf") && crf < 0) {
    error = "--crf cannot be negative";
    return false;
  }
  // Huge numbers are cut to INT_MAX rather than wrapped by the cast, so they stay too large
  // instead of turning into a small or negative value.
  if (o.has("--crf")) settings.crf = static_cast<int>(std::min<long long>(crf, INT_MAX));
  std::string mode = o.get("--quality-mode", "bitrate");
  if (mode != "bitrate" && mode != "constant") {
    error = "--quality-mode is bitrate or constant, not '" + mode + "'";
    return false;
  }
  // The mode reads "bitrate" by default, so the clash is reported only when the user typed
  // --quality-mode as well.
  if (o.has("--crf") && mode == "bitrate" && o.has("--quality-mode")) {
    error = "--crf is constant quality: it does not go with --quality-mode bitrate";
    return false;
  }
  settings.constantQuality = mode == "constant";
  return true;
}

// --speed NAME and --bit-depth 8|10; whether the profile's encoder takes 10
// bits is the job's to check.
bool readEncoderChoices(CliOptions& o, ZeConversionSettings& settings, std::string& error) {
  if (o.has("--speed") && !ZeEncoderSpeedByName(o.get("--speed"), &settings.speed)) {
    error = "--speed is one of fastest, fast, medium, slow, slowest, not '" + o.get("--speed") + "'";
    return false;
  }
  // Compared as text, so "08" and "10.0" are refused and std::stoi below meets only "8" or "10".
  const std::string depth = o.get("--bit-depth");
  if (o.has("--bit-depth") && depth != "8" && depth != "10") {
    error = "--bit-depth is 8 or 10, not '" + depth + "'";
    return false;
  }
  if (o.has("--bit-depth")) settings.bitDepth = std::stoi(depth);
  return true;
}

// Stream choices: N counts the streams of its kind; the job checks them
// against the input.
bool readStreams(CliOptions& o, ZeConversionSettings& settings, std::string& error) {
  long long audio = -1, subtitle = -1;
  if (!o.getInt("--audio-stream", audio) || !o.getInt("--subtitle-stream", subtitle)) {
    error = o.error();
    return false;
  }
  // Settings are written only for options that were given; otherwise their own defaults stay in
  // force.
  if (o.has("--audio-stream")) settings.audioStream = audio;
  if (o.has("--subtitle-stream")) settings.subtitleStream = subtitle;
  return true;
}

// --title N and --chapters A-B (or one chapter A): the part of a DVD-Video
// input converted; the job checks them against the disc.
bool readTitle(CliOptions& o, ZeTitleChoice& choice, std::string& error) {
  // 0 means no title was named; typed values must be 1 to 99.
  long long title = 0;
  if (!o.getInt("--title", title)) {
    error = o.error();
    return false;
  }
  if (o.has("--title") && (title < 1 || title > 99)) {
    error = "--title counts a disc's titles from 1 (at most 99)";
    return false;
  }
  choice.title = static_cast<int>(title);
  if (!o.has("--chapters")) return true;
  const std::string& text = o.get("--chapters");
  int first = 0, last = 0;
  char tail = 0;
  // A dash selects the two-number form. "3-7" gives 3 to 7 and "4" gives 4 to 4. "3-" and "-3"
  // each fill one field of the range form and are refused, and the %c again rejects trailing text.
  bool range = text.find('-') != std::string::npos;
  bool read = range ? sscanf(text.c_str(), "%d-%d%c", &first, &last, &tail) == 2
                    : sscanf(text.c_str(), "%d%c", &first, &tail) == 1;
  if (!range) last = first;
  // The read result is tested first, since a failed scan can leave first and last half filled.
  if (!read || first < 1 || last < first || last > 999) {
    error = "--chapters wants A-B (or A) with 1 <= A <= B, not '" + text + "'";
    return false;
  }
  choice.firstChapter = first;
  choice.lastChapter = last;
  return true;
}

// --subtitles soft|burn|none, with --burn-subtitles as the short form of
// burn, and a subtitle file with its character set.
bool readSubtitles(CliOptions& o, ZeConversionSettings& settings, std::string& error) {
  // The short form only supplies the default, so an explicit --subtitles wins here, and the check
  // further down refuses the pair if they disagree.
  std::string mode = o.get("--subtitles", o.has("--burn-subtitles") ? "burn" : "soft");
  if (mode == "soft") {
    settings.subtitles = ZeSubtitleMode::Soft;
  } else if (mode == "burn") {
    settings.subtitles = ZeSubtitleMode::Burn;
  } else if (mode == "none") {
    settings.subtitles = ZeSubtitleMode::None;
  } else {
    error = "--subtitles is one of soft, burn, none, not '" + mode + "'";
    return false;
  }
  if (o.has("--burn-subtitles") && mode != "burn") {
    error = "--burn-subtitles does not go with --subtitles " + mode;
    return false;
  }
  if (o.has("--subtitle-charset") && !o.has("--subtitle-file")) {
    error = "--subtitle-charset names the character set of a --subtitle-file";
    return false;
  }
  settings.subtitleFile = o.get("--subtitle-file");
  settings.subtitleCharset = o.get("--subtitle-charset");
  return true;
}

// How a conversion ended: its exit status, the sentence for the user on
// failure, and the figures of the done event.
struct Outcome {
  int status = kExitOk;
  std::string error;
  // Starts as an empty object, not null, because CmdConvert looks figures up with value(), which
  // throws on anything but an object.
  nlohmann::json figures = nlohmann::json::object();
};

// The figures stay empty: a run that failed before the job has nothing to count.
Outcome failure(int status, const std::string& error) {
  Outcome o;
  o.status = status;
  o.error = error;
  return o;
}

// Options that need no file: false with the outcome of the refusal.
bool readOptions(CliOptions& o, ZeConversionSettings& settings, Outcome& refused) {
  // Shared by the readers in the chain below. The first one that fails ends the chain, so its
  // message is not overwritten by a later one.
  std::string error;
  if (!readChoices(o, settings.choices, error)) {
    refused = failure(kExitUsage, error);
  } else if (!o.getSeconds("--start", settings.startSeconds, ZeConversionSettings::kLongestSeconds) ||
             !o.getSeconds("--duration", settings.durationSeconds, ZeConversionSettings::kLongestSeconds)) {
    refused = failure(kExitUsage, o.error());
  } else if (settings.startSeconds < 0) {
    refused = failure(kExitUsage, "--start cannot be negative");
  } else if (o.has("--duration") && settings.durationSeconds <= 0) {
    refused = failure(kExitUsage, "--duration must be above 0");
  } else if (!readStreams(o, settings, error) || !readConstantQuality(o, settings, error) ||
             !readTitle(o, settings.title, error) || !readEncoderChoices(o, settings, error) ||
             !readSubtitles(o, settings, error)) {
    refused = failure(kExitUsage, error);
  } else if (o.has("--copy") && o.get("--copy") != "auto") {
    refused = failure(kExitUsage, "--copy takes auto (or give --copy-video, --copy-audio), not '" +
                                      o.get("--copy") + "'");
  } else {
    // Reached only when every check has passed. The value of --copy is already known to be "auto",
    // so its presence is enough for copyAuto.
    settings.deinterlace = o.has("--deinterlace");
    settings.copyVideo = o.has("--copy-video");
    settings.copyAudio = o.has("--copy-audio");
    settings.copyAuto = o.has("--copy");
    return true;
  }
  return false;
}

// A refusal by the job counts as a usage error, like a bad option found here; statuses not listed
// are plain failures.
int exitStatusOf(ZeConversionStatus status) {
  switch (status) {
    case ZeConversionStatus::Ok: return kExitOk;
    case ZeConversionStatus::Refused: return kExitUsage;
    case ZeConversionStatus::Cancelled: return InterruptedStatus();
    default: return kExitFailed;
  }
}

// Shows the job's progress the way the user chose, and stops it on Ctrl-C.
class ProgressView {
public:
  explicit ProgressView(ProgressMode mode) : m_mode(mode) {}

  // Called by the running job; returning false asks it to stop, and that answer is given even when
  // no progress is shown.
  bool show(const ZeConversionProgress& p) {
    if (m_mode != ProgressMode::None) {
      // Made on the first call, because the total length is only known from the job's own
      // progress.
      if (!m_reporter) m_reporter.reset(new ProgressReporter(m_mode, p.secondsTotal));
      if (p.last) {
        // The last figures are held back, since whether the job succeeded is known only after
        // run() returns.
        m_last = p;
        m_ended = true;
      } else {
        m_reporter->update(p.secondsDone, p.pictures, p.secondsElapsed);
      }
    }
    return !g_stopConversion.load();
  }

  // The final figures, once the job ran to its end.
  void finish(bool ok) {
    // m_ended is set only after the reporter was made, so the pointer is not null here. A job that
    // never sent its last progress prints no final figures.
    if (m_ended) m_reporter->finish(m_last.secondsDone, m_last.pictures, m_last.secondsElapsed, ok);
  }

private:
  ProgressMode m_mode;
  std::unique_ptr<ProgressReporter> m_reporter;
  ZeConversionProgress m_last;
  bool m_ended = false;
};

// The job settles the output itself; the user's answer about an existing
// file (asked here, on a terminal) becomes its overwrite policy.
Outcome runJob(const std::string& input, const std::string& output, ZeConversionSettings& settings,
               const ChosenProfile& chosen, ProgressMode mode, bool replace) {
  // Only a file that was there and may be replaced gives Overwrite. For a new output the policy
  // stays Refuse, which covers a file that turns up between the check and the run.
  settings.overwrite = replace ? ZeOverwritePolicy::Overwrite : ZeOverwritePolicy::Refuse;
  CZeConversion job(input, output);
  job.setSettings(settings);
  job.setProfile(*chosen.profile, chosen.name);
  ProgressView view(mode);
  // The callback keeps a reference to view, so view must outlive run().
  job.setProgressCallback([&view](const ZeConversionProgress& p) { return view.show(p); });
  // The pointer is published before the flag is tested. A signal before this line is caught by the
  // test, and one after it finds the job; testing first would leave a gap between the two.
  g_runningConversion.store(&job);
  // A signal that came before the job could hear it.
  if (g_stopConversion.load()) job.requestStop();
  ZeConversionOutcome result = job.run();
  // Cleared before job goes out of scope, so a late signal does not reach a destroyed object.
  g_runningConversion.store(nullptr);
  // Copied pictures can only start at a key frame.
  if (result.copiedVideo && result.startSeconds < settings.startSeconds - 0.0005)
    fprintf(stderr, "duvizeziru: the copied video starts at its key frame at %.3f s, before --start %.3f s\n",
            result.startSeconds, settings.startSeconds);
  // The progress display is closed before the notes are printed, so they do not land in the middle
  // of it.
  view.finish(result.status == ZeConversionStatus::Ok);
  for (const std::string& note : result.notes) fprintf(stderr, "duvizeziru: note: %s\n", note.c_str());

  Outcome outcome;
  outcome.status = exitStatusOf(result.status);
  outcome.error = result.message;
  // CmdConvert reads these keys back for its closing line, so a renamed key must change there too.
  outcome.figures = {{"seconds_done", result.seconds},
                     {"frames", result.pictures},
                     {"audio_samples", result.audioSamples}};
  if (result.status == ZeConversionStatus::Cancelled) outcome.figures["interrupted"] = true;
  return outcome;
}

Outcome convert(CommandContext& c, CliOptions& o, ProgressMode mode, RunEvents& events) {
  if (o.positional().size() != 2) return failure(kExitUsage, "usage: duvizeziru convert IN OUT [OPTIONS]");
  const std::string& input = o.positional()[0];
  const std::string& output = o.positional()[1];
  // The profile is noted as null first and replaced once known, so a refused output still has the
  // field in its events.
  events.note({{"input", input}, {"output", output}, {"profile", nullptr}});
  // A folder or an input as the output is refused before anything else.
  std::string error;
  CZeOutputTarget target(output);
  if (!target.check({input}, error)) {
    // Each way past the note sends start() once: here for a refused output, or further down after
    // the profile is chosen.
    events.start();
    return failure(kExitFailed, error);
  }
  ChosenProfile chosen = ChooseProfile(o, c, output);
  if (!chosen.name.empty()) events.note({{"profile", chosen.name}});
  events.start();
  if (!chosen.profile) return failure(chosen.status, chosen.error);

  ZeConversionSettings settings;
  settings.cataloguePath = c.cataloguePath;
  Outcome refused;
  if (!readOptions(o, settings, refused)) return refused;
  OverwritePolicy policy;
  if (!ReadOverwritePolicy(o, c, policy, error)) return failure(kExitUsage, error);
  // May ask the user, so a refusal can also come from a stop during the question; that case gets
  // the interrupted status.
  if (!AdmitOutput(target, {input}, policy, error))
    return failure(g_stopConversion.load() ? InterruptedStatus() : kExitFailed, error);
  // An output that still exists at this point has been admitted for replacement, so exists()
  // serves as the replace answer.
  return runJob(input, output, settings, chosen, mode, target.exists());
}

}  // namespace

int CmdConvert(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, kValued, kFlags);
  ProgressMode mode = ProgressMode::None;
  // Read before the options are judged, so that a faulty command line can still be reported as
  // JSON events when those were asked for.
  bool modeKnown = ParseProgressMode(o.get("--progress"), mode);
  // When the converted file itself goes to standard output, events there would mix with its bytes,
  // so they are moved before RunEvents is made.
  if (o.positional().size() == 2 && ZeWritesToStandardOutput(o.positional()[1]))
    SendJsonEventsToStandardError();
  RunEvents events(mode == ProgressMode::Json);
  // Parse errors come first, then the progress mode; convert runs only when both hold.
  Outcome outcome = !o.ok()      ? failure(kExitUsage, o.error())
                    : !modeKnown ? failure(kExitUsage, "--progress is one of bar, json, none")
                                 : convert(c, o, mode, events);
  if (outcome.status != kExitOk) {
    Fail(outcome.status, outcome.error);
  } else {
    // Success means there were exactly two names, so index 1 exists. The line goes to standard
    // error and keeps standard output free for events or the file.
    fprintf(stderr, "duvizeziru: wrote %s (%.2f s, %lld pictures, %lld audio samples)\n",
            o.positional()[1].c_str(), outcome.figures.value("seconds_done", 0.0),
            outcome.figures.value("frames", 0LL), outcome.figures.value("audio_samples", 0LL));
  }
  events.done(outcome.status, outcome.error, outcome.figures);
  return outcome.status;
}

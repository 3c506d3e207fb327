/*
 * Measures decoding on its own: it opens one input, takes its pictures, sound and subtitles
 * without encoding them, and prints counts and speed. Streams are chosen before StartDecoder.
 * CmdDecode then holds one video and one audio frame at a time and uses up the earlier one. A
 * frame's timestamp and sample count are read before SignalSemaSucceed gives it back, and only
 * then is the next one fetched.
 */
#include <stdio.h>
#include <sys/resource.h>

#include <chrono>

#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

#include "commands.h"
#include "options.h"

namespace {

// User and system time of the whole process, decoder threads included, so the CPU figure can
// exceed the wall time.
double cpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// Decodes every chosen stream to its end, taking frames in time order the way
// a conversion does, and reports what came out and how fast.
int CmdDecode(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, {"--audio-stream", "--subtitle-stream"}, {});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  if (o.positional().size() != 1) return Fail(kExitUsage, "usage: duvizeziru decode IN");
  const std::string& input = o.positional()[0];
  std::string error;
  std::unique_ptr<CZeDecoder> d = ZeOpenSource(input, error);
  if (!d) return Fail(kExitFailed, error);
  // -1 leaves the decoder's own choice of stream in place.
  long long audioIndex = -1, subtitleIndex = -1;
  if (!o.getInt("--audio-stream", audioIndex) || !o.getInt("--subtitle-stream", subtitleIndex))
    return Fail(kExitUsage, o.error());
  if (audioIndex >= 0 && !d->SetAudioStreamIndex(static_cast<int>(audioIndex)))
    return Fail(kExitUsage, "--audio-stream: no such audio stream");
  if (subtitleIndex >= 0 && !d->SetSubtitleStreamIndex(static_cast<int>(subtitleIndex)))
    return Fail(kExitUsage, "--subtitle-stream: no such subtitle stream");

  // Both clocks start after the input is open, so opening it does not count towards the speed.
  auto wallStart = std::chrono::steady_clock::now();
  double cpuStart = cpuSeconds();
  if (!d->StartDecoder()) return Fail(kExitFailed, "cannot start decoding: the system refused a new thread");
  long long pictures = 0, samples = 0, subtitles = 0;
  // Marks that no frame has come yet; the report then prints 0.0 instead of converting the marker.
  int64_t lastVideo = ZE_NOPTS_VALUE, lastAudio = ZE_NOPTS_VALUE;
  CZeVideoFrame* video = d->GetNextVideoFrame();
  CZeAudioFrame* audio = d->GetNextAudioFrame();
  while (video || audio) {
    // On equal timestamps the picture goes first. Once one kind has run out, the other is drained
    // alone.
    if (video && (!audio || video->GetTimestamp() <= audio->GetTimestamp())) {
      ++pictures;
      lastVideo = video->GetTimestamp();
      video->SignalSemaSucceed();
      video = d->GetNextVideoFrame();
    } else {
      samples += ZeGetAudioFrameSampleCount(audio);
      lastAudio = audio->GetTimestamp();
      audio->SignalSemaSucceed();
      audio = d->GetNextAudioFrame();
    }
    // Takes all subtitles that are ready after each frame, so they keep pace with pictures and
    // sound.
    while (CZeSubtitleFrame* s = d->GetNextSubtitleFrame()) {
      ++subtitles;
      s->SignalSemaSucceed();
    }
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  double cpu = cpuSeconds() - cpuStart;
  // The speed is this length over the wall time: 60 s decoded in 4 s prints 15.0x.
  double length = ZeTimeUnitsToSeconds(d->GetFileLength());
  printf("%s\n", input.c_str());
  if (d->VideoStreamValidate())
    printf("  video: %lld pictures, last at %.3f s, %.1f pictures/s\n", pictures,
           lastVideo == ZE_NOPTS_VALUE ? 0.0 : ZeTimeUnitsToSeconds(lastVideo), wall > 0 ? pictures / wall : 0.0);
  // Samples are counted per channel, so dividing by the rate gives seconds: 96000 at 48000 Hz is
  // 2.000 s, whatever the channel count.
  if (d->AudioStreamValidate())
    printf("  audio: %lld samples per channel at %d Hz (%.3f s), last at %.3f s\n", samples,
           d->GetAudioSampleRate(), d->GetAudioSampleRate() > 0 ? double(samples) / d->GetAudioSampleRate() : 0.0,
           lastAudio == ZE_NOPTS_VALUE ? 0.0 : ZeTimeUnitsToSeconds(lastAudio));
  if (d->SubtitleStreamValidate()) printf("  subtitles: %lld\n", subtitles);
  printf("  time: %.3f s wall, %.3f s CPU, %.1fx real time\n", wall, cpu, wall > 0 ? length / wall : 0.0);
  return kExitOk;
}

// One minute of 720x480 video and stereo audio through writeVideoFrame and
// writeAudioFrame, against the ffmpeg CLI encoding the same raw input with
// the same encoder settings. Reports wall and CPU time and their ratios.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/muxer/muxer.h>
#include <duvizeziru/profiles/muxer_context.h>

namespace {

const int kWidth = 720, kHeight = 480;
const int kFrameNum = 1001, kFrameDen = 30000;
// 60 * 30000 / 1001 is 1798.2, so 1798 whole frames last 59.99 seconds.
const int kFrames = 1798;            // one minute at 29.97
const int kLoopFrames = 30;          // the raw clip repeats
const int kRate = 48000;
const int kAudioSamples = kRate * 60;
const int kBlock = 1024;

std::string scratch(const std::string& name) { return "/tmp/ze_muxer_bench_" + name; }

// The raw input both sides read: a moving pattern and a tone.
void makeRawInput() {
  // The files are written once per process, by whichever case runs first.
  static bool made = false;
  if (made) return;
  made = true;
  // 518400 bytes of 4:2:0: 345600 of luma, then two chroma planes of 86400 each.
  std::vector<uint8_t> picture(kWidth * kHeight * 3 / 2);
  FILE* video = fopen(scratch("clip.yuv").c_str(), "wb");
  for (int f = 0; f < kLoopFrames; ++f) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        picture[y * kWidth + x] = static_cast<uint8_t>((x + y + f * 8) & 0xFF);
    // Fills both chroma planes with one value, which climbs from 128 to 157 over the clip.
    memset(picture.data() + kWidth * kHeight, 128 + f, kWidth * kHeight / 2);
    fwrite(picture.data(), 1, picture.size(), video);
  }
  fclose(video);
  FILE* audio = fopen(scratch("tone.raw").c_str(), "wb");
  for (int s = 0; s < kAudioSamples; ++s) {
    int16_t v = static_cast<int16_t>(8000 * sin(2 * M_PI * 440.0 * s / kRate));
    int16_t pair[2] = {v, v};
    fwrite(pair, sizeof pair, 1, audio);
  }
  fclose(audio);
}

// Describes one encode twice: the typed fields build our profile and cliSettings drives ffmpeg. A
// change to one has to be made in the other, or the two sides no longer do the same work.
struct ZeBenchCase {
  const char* name;
  ZeMuxerID muxer;
  ZeCodecID video, audio;
  int videoBitrate, audioBitrate, profile;
  const char* extension;
  std::string cliSettings;
};

// The rates repeat those in kCases. Equal minimum and maximum rates ask for a constant bitrate,
// and the buffer is 0.72 seconds of it: 4320000 / 6000000. h264Settings keeps the same proportion
// with 1440000 / 2000000.
std::string mpeg2Settings() {
  return "-c:v mpeg2video -b:v 6000000 -bt 6000000 -minrate 6000000 -maxrate 6000000 "
         "-bufsize 4320000 -rc_init_occupancy 4320000 -rc_init_cplx 0.5 -g 18 -bf 2 "
         "-muxrate 12000000 -muxdelay 0.7 -muxpreload 0.5 -c:a mp2 -b:a 192000";
}

std::string h264Settings() {
  return "-c:v libx264 -b:v 2000000 -bt 2000000 -minrate 2000000 -maxrate 2000000 "
         "-bufsize 1440000 -rc_init_occupancy 1440000 -g 12 -bf 2 -flags +loop -profile:v main "
         "-coder cabac -weightb 1 -mixed-refs 1 -8x8dct 0 -fast-pskip 1 "
         "-partitions i4x4,i8x8,p8x8,b8x8 -b_strategy 1 -sc_threshold 40 -i_qfactor 0.71 "
         "-motion-est hex -direct-pred spatial -subq 6 -me_range 16 -qdiff 4 -qmin 10 -qmax 51 "
         "-qcomp 0.6 -keyint_min 25 -c:a aac -b:a 128000 -profile:a aac_low";
}

const ZeBenchCase kCases[] = {
    {"MPEG2_MP2", ZE_MUXER_MPG, ZE_CODEC_MPEG2VIDEO, ZE_CODEC_MP2, 6000000, 192000, -99, ".mpg",
     mpeg2Settings()},
    {"H264_AAC", ZE_MUXER_MP4, ZE_CODEC_H264, ZE_CODEC_AAC, 2000000, 128000, 77, ".mp4",
     h264Settings()},
};

// Each list of supported values gets exactly one entry, and default index 0 then selects it, so
// the entry has to be added before the default is set.
std::unique_ptr<CZeMuxerContext> makeProfile(const ZeBenchCase& c) {
  auto profile = std::make_unique<CZeMuxerContext>(c.muxer, 1, 1);
  auto* video = new CZeEncodecContext(c.video, profile.get());
  // Height comes first in this pair.
  ZeRational size = {kHeight, kWidth, {}};
  video->addSupportResolution(&size);
  video->setDefaultResolution(0);
  // 1001/30000 is the length of a frame in seconds, not the frame rate.
  ZeRational rate = {kFrameNum, kFrameDen, {}};
  video->addSupportFramerate(&rate);
  video->setDefaultFramerate(0);
  ZeElement bitrate = {c.videoBitrate, {}};
  video->addSupportBitrate(&bitrate);
  video->setDefaultBitrate(0);
  video->setEncodedProfile(c.profile);
  profile->addVideoEncodeContext(video);
  profile->setDefaultVideoEncodec(0);
  auto* audio = new CZeEncodecContext(c.audio, profile.get());
  ZeElement samplerate = {kRate, {}}, channels = {2, {}}, audioBitrate = {c.audioBitrate, {}};
  audio->addSupportSamplerate(&samplerate);
  audio->setDefaultSamplerate(0);
  audio->addSupportChannel(&channels);
  audio->setDefaultChannel(0);
  audio->addSupportBitrate(&audioBitrate);
  audio->setDefaultBitrate(0);
  audio->addSupportSampleFormat(ZE_SAMPLE_FMT_S16);
  audio->setDefaultSampleFormat(0);
  profile->addAudioEncodeContext(audio);
  profile->setDefaultAudioEncodec(0);
  return profile;
}

// User plus system time in seconds, accumulated since the start, so callers subtract two readings.
// RUSAGE_CHILDREN covers only children that have ended and been waited for.
double cpuSeconds(int who) {
  rusage usage;
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ZeTimes {
  double wall = 0, cpu = 0;
};
// Keyed by case name; main pairs the two maps by that key after the benchmarks have run.
std::map<std::string, ZeTimes> g_ours, g_cli;

// Reads the raw input like a decoder would hand it over and writes it.
void runOurs(const ZeBenchCase& c) {
  // Loading the raw files falls inside the measured time, as ffmpeg has to read them too.
  std::vector<uint8_t> clip(static_cast<size_t>(kLoopFrames) * kWidth * kHeight * 3 / 2);
  FILE* video = fopen(scratch("clip.yuv").c_str(), "rb");
  fread(clip.data(), 1, clip.size(), video);
  fclose(video);
  std::vector<int16_t> tone(static_cast<size_t>(kAudioSamples) * 2);
  FILE* audio = fopen(scratch("tone.raw").c_str(), "rb");
  fread(tone.data(), 2, tone.size(), audio);
  fclose(audio);

  auto profile = makeProfile(c);
  std::u16string path = ZeUtf8ToUtf16(scratch(std::string("ours") + c.extension));
  CZeMuxer muxer(path.c_str(), profile.get());
  CZeVideoFrame frame(kWidth, kHeight, ZE_PIX_FMT_YUV420P);
  CZeAudioFrame block(kRate, ZE_SAMPLE_FMT_S16, 2, nullptr);
  int64_t sample = 0;
  for (int f = 0; f < kFrames; ++f) {
    // Frame 30 starts again at clip frame 0, matching -stream_loop on the command line.
    const uint8_t* raw = clip.data() + static_cast<size_t>(f % kLoopFrames) * kWidth * kHeight * 3 / 2;
    ZePicture* picture = frame.GetAVPicture();
    // Copied row by row because linesize may be larger than the picture width.
    for (int y = 0; y < kHeight; ++y) memcpy(picture->data[0] + y * picture->linesize[0], raw + y * kWidth, kWidth);
    for (int p = 1; p < 3; ++p) {
      // Plane 1 starts at byte 345600 and plane 2 at 432000.
      const uint8_t* plane = raw + kWidth * kHeight + (p - 1) * kWidth * kHeight / 4;
      for (int y = 0; y < kHeight / 2; ++y)
        memcpy(picture->data[p] + y * picture->linesize[p], plane + y * kWidth / 2, kWidth / 2);
    }
    muxer.writeVideoFrame(&frame);
    // Audio due by the end of this frame, in samples per channel: 1601 after frame 0, so two
    // blocks of 1024 go out. The product for the last frame is about 8.6e10, hence the 64-bit cast
    // before multiplying.
    const int64_t until = static_cast<int64_t>(f + 1) * kFrameNum * kRate / kFrameDen;
    while (sample < until && sample < kAudioSamples) {
      // The last block is short: after 2812 full ones 512 samples remain. The final frame asks for
      // audio up to 2879676, beyond the 2879488 written by then, so this block still goes out.
      int n = static_cast<int>(std::min<int64_t>(kBlock, kAudioSamples - sample));
      // The muxer converted the last block in place: it is raw input again.
      block.SetDecodeFormat(kRate, ZE_SAMPLE_FMT_S16, 2);
      // Four bytes per sample pair: two channels of 16 bits.
      memcpy(block.GetDataPointer(), tone.data() + sample * 2, n * 4);
      block.SetDecodeDataSize(n * 4);
      // In units of 100 ns: sample 1024 gives 213333.
      block.SetTimestamp(sample * 10000000 / kRate);
      muxer.writeAudioFrame(&block);
      sample += n;
    }
  }
  // Finishing is part of the measured time. A failure is only printed; the time is still recorded.
  if (!muxer.finishMuxer()) fprintf(stderr, "muxer failed for %s\n", c.name);
}

void runCli(const ZeBenchCase& c) {
  // The video input loops without end, so -frames:v is what stops it after the same number of
  // frames as runOurs writes.
  std::string command =
      "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt yuv420p -s 720x480 -r 30000/1001 "
      "-stream_loop -1 -i " + scratch("clip.yuv") + " -f s16le -ar 48000 -ac 2 -i " +
      scratch("tone.raw") + " -frames:v " + std::to_string(kFrames) + " " + c.cliSettings + " " +
      scratch(std::string("cli") + c.extension);
  // system returns after the command has ended, which is what makes its CPU time show up under
  // RUSAGE_CHILDREN.
  if (system(command.c_str()) != 0) fprintf(stderr, "ffmpeg failed for %s\n", c.name);
}

void measure(benchmark::State& state, const ZeBenchCase& c, bool ours) {
  makeRawInput();
  for (auto _ : state) {
    const int who = ours ? RUSAGE_SELF : RUSAGE_CHILDREN;
    double cpu = cpuSeconds(who);
    auto start = std::chrono::steady_clock::now();
    if (ours) runOurs(c); else runCli(c);
    ZeTimes t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpu = cpuSeconds(who) - cpu;
    // The cases are registered with UseManualTime, so this is the time the report shows.
    state.SetIterationTime(t.wall);
    state.counters["wall_s"] = t.wall;
    state.counters["cpu_s"] = t.cpu;
    (ours ? g_ours : g_cli)[c.name] = t;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ZeInitialiduVizezIru();
  for (const ZeBenchCase& c : kCases) {
    // Capturing c by reference is fine because it names an element of the static kCases, not a
    // loop copy. One iteration is one complete encode.
    benchmark::RegisterBenchmark((std::string("Muxer/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { measure(s, c, true); })
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark((std::string("FfmpegCli/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { measure(s, c, false); })
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, ours] : g_ours) {
    auto cli = g_cli.find(name);
    // A benchmark filter may have run only our side; without a partner there is no ratio to print.
    if (cli == g_cli.end()) continue;
    // Ratios are ours over ffmpeg's, so below 1 means the muxer took less.
    printf("%-10s wall %.2f s vs %.2f s (ratio %.3f), cpu %.2f s vs %.2f s (ratio %.3f)\n",
           name.c_str(), ours.wall, cli->second.wall, ours.wall / cli->second.wall, ours.cpu,
           cli->second.cpu, ours.cpu / cli->second.cpu);
  }
  return 0;
}

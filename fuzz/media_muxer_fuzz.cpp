// Decodes arbitrary bytes as a media file and writes what comes out through
// the muxer, the way a conversion does: pictures of any size, rate and
// format meet the scaler and the encoder, audio of any layout meets the
// resampler, the accumulator and the timeline's silence filling, and the
// containers' headers and trailers are written for streams that may hold
// almost nothing.
//
// The first byte picks the output profile; the rest is the input, handed to
// the decoder as a memfd path (see media_file_fuzz.cpp). Outputs go to a
// folder of their own on /dev/shm, memory-backed: the DPG muxer makes its
// section files beside its output by design, so a path is needed, not a
// descriptor. Everything is removed after each input.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/log.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/muxer/muxer.h>

#include "muxer/muxer_test_helpers.h"

namespace {

void DropLine(int, const char*, void*) {}

int g_input = -1;
std::u16string g_inputPath;
std::string g_outputFolder;

// Bounds the work per input: a fuzzed header may declare hours of media.
constexpr int kMaxFrames = 150;

struct FuzzProfile {
  ZeMuxerID muxer;
  ZeCodecID video;
  int width, height, num, den;
  ZeCodecID audio;
  int rate, channels;
  ZeCodecID subtitle;
};

// Small pictures keep each input cheap; the sizes are odd to the source.
const FuzzProfile kProfiles[] = {
    {ZE_MUXER_MP4, ZE_CODEC_MPEG4, 96, 64, 1, 25, ZE_CODEC_AAC, 44100, 2, ZE_CODEC_NONE},
    {ZE_MUXER_MPG, ZE_CODEC_MPEG2VIDEO, 96, 64, 1, 25, ZE_CODEC_MP2, 48000, 2, ZE_CODEC_NONE},
    {ZE_MUXER_DPG, ZE_CODEC_MPEG1VIDEO, 96, 64, 1, 15, ZE_CODEC_MP2, 32000, 2, ZE_CODEC_NONE},
    {ZE_MUXER_MKV, ZE_CODEC_MPEG4, 96, 64, 1, 30, ZE_CODEC_AC3, 48000, 6, ZE_CODEC_NONE},
    {ZE_MUXER_VOB, ZE_CODEC_MPEG2VIDEO, 96, 64, 1, 25, ZE_CODEC_AC3, 48000, 2, ZE_CODEC_DVDSUB},
    {ZE_MUXER_WAV, ZE_CODEC_NONE, 0, 0, 1, 1, ZE_CODEC_PCM_S16LE, 22050, 1, ZE_CODEC_NONE},
};

std::unique_ptr<CZeMuxerContext> makeProfile(const FuzzProfile& p) {
  ZeTestVideo v;
  v.codec = p.video;
  v.width = p.width;
  v.height = p.height;
  v.num = p.num;
  v.den = p.den;
  v.bitrate = 400000;
  ZeTestAudio a;
  a.codec = p.audio;
  a.rate = p.rate;
  a.channels = p.channels;
  a.bitrate = p.audio == ZE_CODEC_PCM_S16LE ? 0 : 128000;
  return ZeMakeProfile(p.muxer, p.video == ZE_CODEC_NONE ? nullptr : &v, &a, p.subtitle);
}

void removeOutputs() {
  DIR* folder = opendir(g_outputFolder.c_str());
  if (!folder) return;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    unlink((g_outputFolder + "/" + entry->d_name).c_str());
  }
  closedir(folder);
}

// Writes pictures and audio in time order, subtitles as they come, like a
// conversion, until the input ends or the frame budget is spent.
void convert(CZeDecoder& decoder, CZeMuxer& muxer) {
  if (decoder.GetSubtitleStreamCount() > 0) decoder.SetSubtitleStreamIndex(0);
  decoder.StartDecoder();
  int frames = 0;
  CZeVideoFrame* video = decoder.GetNextVideoFrame();
  CZeAudioFrame* audio = decoder.GetNextAudioFrame();
  while ((video || audio) && frames++ < kMaxFrames) {
    if (video && (!audio || video->GetTimestamp() <= audio->GetTimestamp())) {
      muxer.writeVideoFrame(video);
      video->SignalSemaSucceed();
      video = decoder.GetNextVideoFrame();
    } else {
      muxer.writeAudioFrame(audio);
      audio->SignalSemaSucceed();
      audio = decoder.GetNextAudioFrame();
    }
    while (CZeSubtitleFrame* subtitle = decoder.GetNextSubtitleFrame()) {
      muxer.writeSubpFrame(subtitle);
      subtitle->SignalSemaSucceed();
    }
  }
  if (video) video->SignalSemaSucceed();
  if (audio) audio->SignalSemaSucceed();
  muxer.finishMuxer();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ZeSetLogCallback(&DropLine, nullptr);
  ZeInitialiduVizezIru();
  g_input = memfd_create("ze-muxer-fuzz", 0);
  char folder[] = "/dev/shm/ze-muxer-fuzz-XXXXXX";
  if (g_input < 0 || !mkdtemp(folder)) {
    perror("media_muxer_fuzz");
    abort();
  }
  g_outputFolder = folder;
  std::string path = "/proc/self/fd/" + std::to_string(g_input);
  g_inputPath = std::u16string(path.begin(), path.end());
  atexit([] {
    removeOutputs();
    rmdir(g_outputFolder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const FuzzProfile& chosen = kProfiles[data[0] % (sizeof kProfiles / sizeof kProfiles[0])];
  if (ftruncate(g_input, 0) != 0) abort();
  for (size_t done = 1; done < size;) {
    ssize_t n = pwrite(g_input, data + done, size - done, off_t(done - 1));
    if (n <= 0) abort();
    done += size_t(n);
  }
  CZeDecoder decoder(g_inputPath.c_str());
  if (decoder.getLastError() != 0) return 0;
  std::unique_ptr<CZeMuxerContext> profile = makeProfile(chosen);
  std::string output = g_outputFolder + "/out" + ZeUtf16ToUtf8(profile->getMuxerExtension());
  {
    CZeMuxer muxer(ZeUtf8ToUtf16(output).c_str(), profile.get());
    if (muxer.isMuxerOK()) convert(decoder, muxer);
  }
  removeOutputs();
  return 0;
}

// Opens arbitrary bytes as a media file and decodes every chosen stream to
// its end, the way a conversion pulls frames, then destroys the decoder.
//
// The bytes reach the decoder as a path to an in-memory file (a memfd seen
// through /proc/self/fd): the decoder opens files by path and also reads the
// path's size and name, so this runs exactly the code a file on disk runs,
// with no entry point that exists only for fuzzing, and touches no disk.
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include <duvizeziru/core/log.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

namespace {

void DropLine(int, const char*, void*) {}

int g_file = -1;
std::u16string g_path;

// Bounds the work per input: a fuzzed header may declare hours of media.
constexpr int kMaxFrames = 400;

void PullEverything(CZeDecoder& decoder) {
  if (decoder.GetSubtitleStreamCount() > 0) decoder.SetSubtitleStreamIndex(0);
  decoder.StartDecoder();
  int frames = 0;
  CZeVideoFrame* video = decoder.GetNextVideoFrame();
  CZeAudioFrame* audio = decoder.GetNextAudioFrame();
  while ((video || audio) && frames++ < kMaxFrames) {
    if (video && (!audio || video->GetTimestamp() <= audio->GetTimestamp())) {
      video->SignalSemaSucceed();
      video = decoder.GetNextVideoFrame();
    } else {
      audio->SignalSemaSucceed();
      audio = decoder.GetNextAudioFrame();
    }
    while (CZeSubtitleFrame* subtitle = decoder.GetNextSubtitleFrame()) subtitle->SignalSemaSucceed();
  }
  // Frames still held go back to their queues before the decoder goes.
  if (video) video->SignalSemaSucceed();
  if (audio) audio->SignalSemaSucceed();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ZeSetLogCallback(&DropLine, nullptr);
  g_file = memfd_create("ze-media-fuzz", 0);
  if (g_file < 0) {
    perror("memfd_create");
    abort();
  }
  std::string path = "/proc/self/fd/" + std::to_string(g_file);
  g_path = std::u16string(path.begin(), path.end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (ftruncate(g_file, 0) != 0) abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = pwrite(g_file, data + done, size - done, off_t(done));
    if (n <= 0) abort();
    done += size_t(n);
  }
  CZeDecoder decoder(g_path.c_str());
  if (decoder.getLastError() == 0) PullEverything(decoder);
  return 0;
}

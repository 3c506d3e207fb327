// Opens arbitrary bytes as a media file, reads every fact a host shows
// about it, decodes every chosen stream to its end the way a conversion
// pulls frames, seeks back into it and decodes again, then destroys the
// decoder.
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
#include <duvizeziru/decoder/stream_details.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

namespace {

void DropLine(int, const char*, void*) {}

int g_file = -1;
std::u16string g_path;

// Bounds the work per input: a fuzzed header may declare hours of media.
constexpr int kMaxFrames = 300;

// What an information listing reads: every stream's name and details, the
// chosen streams' codec facts, lengths and the description.
void ReadFacts(CZeDecoder& decoder) {
  const ZeStreamKind kinds[] = {ZE_STREAM_KIND_VIDEO, ZE_STREAM_KIND_AUDIO, ZE_STREAM_KIND_SUBTITLE};
  const int counts[] = {decoder.GetVideoStreamCount(), decoder.GetAudioStreamCount(),
                        decoder.GetSubtitleStreamCount()};
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < counts[k]; ++i) {
      ZeStreamDetails details;
      decoder.GetStreamDetails(kinds[k], i, &details);
      decoder.IsStreamDefault(kinds[k], i);
      decoder.StreamHasPackets(kinds[k], i);
    }
  }
  for (int i = 0; i < counts[0]; ++i) decoder.GetVideoStreamName(i);
  for (int i = 0; i < counts[1]; ++i) decoder.GetAudioStreamName(i);
  for (int i = 0; i < counts[2]; ++i) decoder.GetSubtitleStreamName(i);
  decoder.GetVideoCodecName();
  decoder.GetVideoDisplayWidth();
  decoder.GetVideoDisplayHeight();
  decoder.IsinterlaceEncoded();
  decoder.GetVideoFrameRate();
  decoder.GetVideoFrameDuration();
  decoder.GetVideoBitrate();
  decoder.GetVideoLength();
  decoder.GetAudioCodecName();
  decoder.GetAudioSampleRate();
  decoder.GetAudioSampleChannel();
  decoder.GetAudioBytesPerSec();
  decoder.GetAudioLength();
  decoder.GetSubtitleCodecName();
  decoder.GetFileLength();
  decoder.GetTimeOrigin();
  decoder.IsDVD();
  decoder.getDecoderDescri();
}

void PullFrames(CZeDecoder& decoder) {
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

// A seek to a point the input picks (inside or past its length), then the
// frames from there.
void SeekAndPull(CZeDecoder& decoder, uint8_t where) {
  long long length = decoder.GetFileLength();
  long long target = length > 0 ? length / 255 * where : where * 10000000LL;
  decoder.SeekMediaFile(decoder.GetTimeOrigin() + target);
  PullFrames(decoder);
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
  if (decoder.getLastError() != 0) return 0;
  ReadFacts(decoder);
  if (decoder.GetSubtitleStreamCount() > 0) decoder.SetSubtitleStreamIndex(0);
  decoder.StartDecoder();
  PullFrames(decoder);
  SeekAndPull(decoder, size > 0 ? data[size / 2] : 0);
  return 0;
}
